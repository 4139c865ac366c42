#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CBenchDoc;
struct FileIdentity;
struct ReplaceFailure;

// The document's file routines, shared by its open and save overrides and the
// tests. Not part of the document's interface to the window.

// Result of reading the XML form.
enum : int
{
    XML_READ_OK = 0,          // settings (and any rates) read
    XML_READ_NOT_BENCH = 1,   // XML, but a setting is missing or unreadable
    XML_READ_NOT_XML = 2,     // the file did not load as XML
    XML_READ_DAMAGED = 3,     // it did not load, but starts as XML does: no archive
};
int ReadXmlForm(CBenchDoc& doc, const char* pszPathName);
// Reads an open stream as the file would be read (CR LF as LF); the caller closes it.
int ReadXmlStream(CBenchDoc& doc, std::FILE* pFile);

// The XML form as text with LF line ends; false if the tree could not be built.
bool BuildXmlText(const CBenchDoc& doc, std::string& strText);
// The bytes a save writes: that text with CR LF line ends.
bool BuildSavedBytes(const CBenchDoc& doc, std::string& strBytes);
// Reads the XML form from bytes in memory, as from a file of them.
int ReadXmlBytes(CBenchDoc& doc, const std::string& strBytes);

// Writes the XML form (CR LF line ends) with WriteFileReplacing, which
// checks the name against pExpected and records the saved file in pWritten;
// pFailure, when given, says why it failed.
bool WriteXmlForm(const CBenchDoc& doc, const char* pszPathName, const FileIdentity* pExpected = nullptr,
                  FileIdentity* pWritten = nullptr, ReplaceFailure* pFailure = nullptr);

// Opens the file as an archive and reads it with Serialize, showing the
// framework's texts for a damaged file. False when the open failed.
bool ReadArchiveForm(CBenchDoc& doc, const char* pszPathName);
