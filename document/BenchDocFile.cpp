#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "document/WriteReasons.h"
#include "platform/files/FileIdentity.h"
#include "platform/base/MessageBox.h"
#include "util/AsciiCase.h"
#include "util/CommandLineOptions.h"

#include <string>
#include <utility>

bool CBenchDoc::OnSaveDocument(const char* pszPathName)
{
    if (m_pfnUpdateFromForm)
        m_pfnUpdateFromForm(*this);
    const char* pszPath = pszPathName ? pszPathName : "";
    m_strSaveFailure.clear();
    // An unattended run saves over the test it opened, whatever its name.
    if (!EndsWithNoCase(pszPath, "bmk") && !IsUnattended()) {
        AfxMessageBox("Please save test results as\nBenchmark Results (*.bmk)", MB_ICONERROR);
        return false;
    }
    // Over the file that was opened or last saved, the name must still lead
    // to it: a run may save minutes after the open, into a directory others
    // can write to. Any other name is taken as the save finds it.
    const FileIdentity& opened = GetFileIdentity();
    const FileIdentity* pExpected = !opened.strPath.empty() && opened.strPath == pszPath ? &opened : nullptr;
    FileIdentity written;
    ReplaceFailure failure;
    if (!WriteXmlForm(*this, pszPath, pExpected, &written, &failure)) {
        // The reason follows the familiar line, so the user can act on it.
        m_strSaveFailure = AsSentence(ReasonItWasNotWritten(
            pszPath, failure, "the file was replaced since it was opened: another file or a link has its name now"));
        const std::string text = "Failed to save results.\n" + m_strSaveFailure;
        AfxMessageBox(text.c_str(), MB_ICONERROR);
        return false;
    }
    SetFileIdentity(std::move(written));
    SetModifiedFlag(false);
    return true;
}

void CBenchDoc::ClearForOpen()
{
    ResetRates();
    m_bTargetCompresses = false;
    // The context is the file's, or none: never the one of the document before.
    context = SystemContext{};
    // Only a file that says otherwise has phases of another length.
    phaseseconds = DEFAULT_PHASE_SECONDS;
    access = AccessOrder::Sequential;
    accessseed = DEFAULT_ACCESS_SEED;
    partial = 0;
}

bool CBenchDoc::OpenSavedBytes(const std::string& strBytes)
{
    ClearForOpen();
    SetFileIdentity(FileIdentity());
    return ReadXmlBytes(*this, strBytes) == XML_READ_OK;
}

bool CBenchDoc::OnOpenDocument(const char* pszPathName)
{
    const char* pszPath = pszPathName ? pszPathName : "";
    ClearForOpen();
    // Taken before reading, so that it is the file read that a later save
    // expects to find.
    FileIdentity identity = TakeFileIdentity(pszPath);
    if (!ReadDocumentFile(pszPath)) {
        SetFileIdentity(FileIdentity());
        return false;
    }
    SetFileIdentity(std::move(identity));
    return true;
}

bool CBenchDoc::ReadDocumentFile(const char* pszPath)
{
    const int nResult = ReadXmlForm(*this, pszPath);
    switch (nResult) {
    case XML_READ_OK:
        return true;
    case XML_READ_NOT_BENCH:
        AfxMessageBox("Unexpected file format.", MB_ICONWARNING);
        return false;
    default:
        break;
    }
    // Only the name's last three letters count; no dot need come before them.
    if (!EndsWithNoCase(pszPath, "tst") && !EndsWithNoCase(pszPath, "bmk")) {
        AfxMessageBox("Invalid file.", MB_ICONERROR);
        return false;
    }
    // Read as an archive, XML text yields whatever its bytes happen to say,
    // often "created by a newer version"; it is a damaged file.
    if (nResult == XML_READ_DAMAGED) {
        AfxMessageBox("Unexpected file format.", MB_ICONWARNING);
        return false;
    }
    return ReadArchiveForm(*this, pszPath);
}
