/*
 * Tests how the loader turns raw file bytes into a tree. Files in text mode read CR LF as LF, and
 * a 0x1A byte ends the input. Files that begin with a UTF-16 byte-order mark of either order are
 * converted to UTF-8, and control characters are refused. CheckFiles writes each case's bytes to a
 * temporary file, loads them into a fresh document under the root, and compares the tree's compact
 * text and the list of error messages. The remaining tests cover a missing or null path, reading
 * from an already opened stream, and a file larger than one read chunk.
 */
#include "XmlParserSupport.h"

#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "xml/Xml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using xmltest::DescribeDocument;
using xmltest::Utf16Bytes;

namespace {

using Box = CMessageRecorder::Box;

// One file case: the raw bytes to write, the expected compact tree, and at most one error message.
struct FileCase
{
    const char* pszName;
    std::string bytes;
    const char* pszTree;      // null when the load fails
    const char* pszMessage;   // the one message, or null for none
};

// Loads each file into a fresh document and checks the tree or the message.
void CheckFiles(const std::vector<FileCase>& cases)
{
    CTempDir folder;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string path = folder.Write("case.xml", c.bytes);
        CMessageRecorder recorder;
        XmlDocument* pDoc = XmlNewDocument();
        ASSERT_NE(pDoc, nullptr);
        // A null top loads under the fresh document's empty root.
        XmlNode* pFirst = XmlLoadFile(pDoc, nullptr, path.c_str());
        if (c.pszTree) {
            EXPECT_NE(pFirst, nullptr);
            EXPECT_EQ(DescribeDocument(pDoc), c.pszTree);
        } else {
            EXPECT_EQ(pFirst, nullptr);
            // A failed load must leave the root with no children at all.
            EXPECT_EQ(pDoc->root.pFirstChild, nullptr);
        }
        std::vector<std::string> expected;
        if (c.pszMessage)
            expected.push_back(c.pszMessage);
        // The list of errors must match exactly: no error at all when pszMessage is null,
        // otherwise just that one.
        EXPECT_EQ(recorder.Texts(Box::Error), expected);
        XmlDeleteDocument(pDoc);
    }
}

TEST(XmlParserFiles, ReadAsTextModeFiles)
{
    // After the main element is complete, a 0x1A byte or a stray 0xE9 ends reading without an
    // error. Inside the main element, the same bytes cut the input short and the close tag goes
    // missing. An empty file gives no tree and no error.
    CheckFiles({
        {"CR LF reads as LF, a lone CR stays", "<a>x\r\ny\rz</a>\r\n", "a=\"x\ny\rz\"", nullptr},
        {"0x1A ends the input after the main element", "<a/>\r\n\x1A<b>junk", "a", nullptr},
        {"0x1A ends the input inside the main element", "<a>x\x1A</a>", nullptr,
         "Missing close tag </a> under parent <*ROOT*>!"},
        {"a NUL byte is a control character", std::string("<a>x\0</a>", 9), nullptr,
         "Bad control character 0x00 not allowed by XML standard!"},
        {"empty file", "", nullptr, nullptr},
        {"0xE9 x inside the main element", "<a>\xE9x</a>", nullptr, "Missing close tag </a> under parent <*ROOT*>!"},
        {"0xE9 x after the main element", "<a>v</a>\n\xE9x", "a=\"v\"", nullptr},
    });
}

TEST(XmlParserFiles, ReadUtf16InEitherByteOrder)
{
    // U+1F600 as a surrogate pair, U+00E9 in an attribute, and CR LF units read as LF.
    const std::u16string text = u"<a b=\"\u00E9\">x\r\ny\U0001F600</a>\r\n";
    // The expected tree, with U+00E9 and U+1F600 written as UTF-8 bytes.
    const char* pszTree = "a{b=\xC3\xA9}=\"x\ny\xF0\x9F\x98\x80\"";
    // The two mark bytes in front select the byte order, and Utf16Bytes lays out the units to
    // match.
    CheckFiles({
        {"little-endian", "\xFF\xFE" + Utf16Bytes(text, false), pszTree, nullptr},
        {"big-endian", "\xFE\xFF" + Utf16Bytes(text, true), pszTree, nullptr},
        // Units whose bytes look like CR LF or 0x1A are characters, not line ends or the end.
        {"U+0A0D and U+011A little-endian", "\xFF\xFE" + Utf16Bytes(u"<a>\u0A0D\u011A</a>", false),
         "a=\"\xE0\xA8\x8D\xC4\x9A\"", nullptr},
        {"a lone high surrogate ends the input", "\xFF\xFE" + Utf16Bytes(u"<a>\xD800x</a>", false), nullptr,
         "Missing close tag </a> under parent <*ROOT*>!"},
        {"a control unit", "\xFE\xFF" + Utf16Bytes(u"<a>\x0001</a>", true), nullptr,
         "Bad control character 0x01 not allowed by XML standard!"},
        {"an odd byte at the end", "\xFF\xFE" + Utf16Bytes(u"<a/>", false) + "<", "a", nullptr},
    });
}

TEST(XmlParserFiles, MissingFileGivesNone)
{
    CTempDir folder;
    CMessageRecorder recorder;
    XmlDocument* pDoc = XmlNewDocument();
    EXPECT_EQ(XmlLoadFile(pDoc, nullptr, folder.File("absent.xml").c_str()), nullptr);
    // A missing file and a null path both give null with no message, so the null return is the
    // only sign of failure.
    EXPECT_EQ(XmlLoadFile(pDoc, nullptr, nullptr), nullptr);
    EXPECT_TRUE(recorder.Messages().empty());
    XmlDeleteDocument(pDoc);
}

TEST(XmlParserFiles, StreamReadsLikeTheFile)
{
    CTempDir folder;
    // The same CR LF text as a file, opened by the caller in binary mode; the stream load must
    // still read it as LF.
    std::string path = folder.Write("stream.xml", "<a>x\r\ny</a>\r\n");
    std::FILE* pFile = std::fopen(path.c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    XmlDocument* pDoc = XmlNewDocument();
    EXPECT_NE(XmlLoadStream(pDoc, nullptr, pFile), nullptr);
    // The caller owns the stream and closes it.
    std::fclose(pFile);
    EXPECT_EQ(DescribeDocument(pDoc), "a=\"x\ny\"");
    XmlDeleteDocument(pDoc);
}

TEST(XmlParserFiles, FileLongerThanOneReadChunk)
{
    // 5000 values of about a dozen bytes each give a file of tens of kilobytes, so that reading
    // has to continue across chunk boundaries.
    std::string bytes = "<a>\r\n";
    std::string expected = "a[";
    for (int i = 0; i < 5000; ++i) {
        bytes += "  <v>" + std::to_string(i) + "</v>\r\n";
        // The first value takes no leading comma, matching DescribeChildren's separator.
        expected += (i ? ",v=\"" : "v=\"") + std::to_string(i) + "\"";
    }
    bytes += "</a>\r\n";
    expected += "]";
    CheckFiles({{"5000 values", bytes, expected.c_str(), nullptr}});
}

}   // namespace
