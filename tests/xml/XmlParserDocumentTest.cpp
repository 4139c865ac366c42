/*
 * Tests loading XML text into an existing document under a chosen node, called the top, along with
 * hostile input and round trips. A failed load must leave the document exactly as it was, checked
 * by comparing DescribeDocument text from before and after, and must report one error message.
 * Each test sets up a CMessageRecorder first, so that the loader's messages can be read back and
 * counted by kind. The hostile cases cover very deep nesting, a text token past the buffer cap,
 * and names and values longer than the buffer's first growth steps. The round trips save a
 * result-shaped document, load it back and save again, expecting identical bytes.
 */
#include "XmlParserSupport.h"

#include "tests/support/MessageRecorder.h"
#include "tests/support/TempDir.h"
#include "xml/Xml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using xmltest::Describe;
using xmltest::DescribeDocument;

namespace {

using Box = CMessageRecorder::Box;

// A document as an application builds one: declaration, main element, values, a nested element.
XmlDocument* NewFilledDocument()
{
    // Builds a benchmark main element with a "queuedepth" value of "4" and a "rates" element
    // holding one rate whose label value is "512".
    XmlDocument* pDoc = XmlNewDocument();
    XmlNode* pMain = XmlNewXml(pDoc, nullptr, "benchmark");
    XmlAddUInt(pMain, "queuedepth", 4);
    XmlNode* pRates = XmlAddElement(pMain, "rates");
    XmlAddValue(XmlAddElement(pRates, "rate"), "label", const_cast<char*>("512"), 1);
    XmlSetAttribute(pRates, "count", "1");
    return pDoc;
}

TEST(XmlParserLoadInto, FailedLoadLeavesTheDocumentAsItWas)
{
    // Each input fails only after at least one node has been built: a missing close tag, text and
    // then a malformed attribute, an unknown entity, a close tag for the top itself, and a control
    // character. This shows that the nodes built before the failure are taken away again.
    const char* apszInputs[] = {
        "<x/><y>",   // missing close tag after a complete element
        "text<x/><y a=1 b>", "<x>&nope;</x>",
        "<x/></benchmark>",   // closing the node the load went under
        "<x/>\x01",
    };
    for (const char* pszInput : apszInputs) {
        SCOPED_TRACE(pszInput);
        CMessageRecorder recorder;
        XmlDocument* pDoc = NewFilledDocument();
        XmlNode* pMain = XmlGetMainElement(pDoc);
        // Snapshot of the whole tree, compared after the failed load.
        const std::string before = DescribeDocument(pDoc);
        EXPECT_EQ(XmlLoadString(pDoc, pMain, pszInput), nullptr);
        EXPECT_EQ(DescribeDocument(pDoc), before);
        // The main element is still the same node, so pointers the caller already holds stay
        // valid.
        EXPECT_EQ(XmlGetMainElement(pDoc), pMain);
        // Exactly one error message per failure.
        EXPECT_EQ(recorder.Texts(Box::Error).size(), 1u);
        XmlDeleteDocument(pDoc);
    }
}

TEST(XmlParserLoadInto, FailedLoadKeepsTheTopsValue)
{
    CMessageRecorder recorder;
    XmlDocument* pDoc = NewFilledDocument();
    XmlNode* pDepth = XmlFindChild(XmlGetMainElement(pDoc), "queuedepth");
    ASSERT_NE(pDepth, nullptr);
    // The leading "8" would become the top's value, but the load fails later, so the value stays
    // "4" and no child is left under queuedepth.
    EXPECT_EQ(XmlLoadString(pDoc, pDepth, "8<x/><y>"), nullptr);
    EXPECT_STREQ(XmlGetValue(pDepth), "4");
    EXPECT_EQ(pDepth->pFirstChild, nullptr);
    // Text alone creates nothing: none, and the value stays.
    EXPECT_EQ(XmlLoadString(pDoc, pDepth, "8"), nullptr);
    // A load that creates no node returns null and changes no value either.
    EXPECT_STREQ(XmlGetValue(pDepth), "4");
    XmlDeleteDocument(pDoc);
}

TEST(XmlParserLoadInto, LoadUnderAnElementAppendsAfterItsChildren)
{
    CMessageRecorder recorder;
    XmlDocument* pDoc = NewFilledDocument();
    XmlNode* pRates = XmlFindChild(XmlGetMainElement(pDoc), "rates");
    // rates already has one rate; the new nodes are appended after it, and the node returned is
    // the first one created, its second child.
    XmlNode* pFirst = XmlLoadString(pDoc, pRates, "<rate><label>1K</label></rate><rate/>");
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst, pRates->pFirstChild->pNext);
    // The compact form shows attributes in braces, a value after =, and children in brackets.
    EXPECT_EQ(Describe(pRates), "rates{count=1}[rate[label=\"512\"],rate[label=\"1K\"],rate]");
    EXPECT_STREQ(XmlGetMainElement(pDoc)->pszName, "benchmark");
    // A second top-level element is still refused when loading under the root itself.
    EXPECT_EQ(XmlLoadString(pDoc, XmlGetRoot(pDoc), "<!-- note --><other/>"), nullptr);
    // The message names both the refused element and the main element that is already there.
    EXPECT_EQ(recorder.Texts(Box::Error),
              std::vector<std::string>{"<other> cannot be a second root node after <benchmark>"});
    // A comment on its own is still accepted under the root; it is appended after the main
    // element, and its node's name holds the comment text.
    EXPECT_NE(XmlLoadString(pDoc, XmlGetRoot(pDoc), "<!-- note -->"), nullptr);
    EXPECT_STREQ(pDoc->root.pLastChild->pszName, "!-- note --");
    XmlDeleteDocument(pDoc);
}

TEST(XmlParserLoadInto, RefusesATopItCannotUse)
{
    CMessageRecorder recorder;
    XmlDocument* pDoc = NewFilledDocument();
    XmlDocument* pOther = XmlNewDocument();
    const std::string before = DescribeDocument(pDoc);
    // No top means the root, and only while the root is empty.
    EXPECT_EQ(XmlLoadString(pDoc, nullptr, "<a/>"), nullptr);
    // A node of another document.
    EXPECT_EQ(XmlLoadString(pOther, XmlGetMainElement(pDoc), "<a/>"), nullptr);
    // A null document or null text is refused as well.
    EXPECT_EQ(XmlLoadString(nullptr, nullptr, "<a/>"), nullptr);
    EXPECT_EQ(XmlLoadString(pOther, nullptr, nullptr), nullptr);
    EXPECT_EQ(DescribeDocument(pDoc), before);
    EXPECT_EQ(pOther->root.pFirstChild, nullptr);
    // These refusals add no message, unlike parse failures, which each report one error.
    EXPECT_TRUE(recorder.Messages().empty());
    XmlDeleteDocument(pOther);
    XmlDeleteDocument(pDoc);
}

TEST(XmlParserHostile, DeepNestingNeedsNoRecursion)
{
    // 200000 nested levels; the load is expected to succeed and build every level.
    const int nDepth = 200000;
    std::string open;
    std::string close;
    for (int i = 0; i < nDepth; ++i) {
        open += "<a>";
        close += "</a>";
    }
    CMessageRecorder recorder;
    XmlDocument* pDoc = XmlNewDocument();
    ASSERT_NE(XmlLoadString(pDoc, nullptr, (open + "x" + close).c_str()), nullptr);
    int nLevels = 0;
    XmlNode* pNode = XmlGetMainElement(pDoc);
    // Walks first children down from the main element: 200000 elements give 199999 steps, and the
    // innermost element holds "x" as its value.
    for (; pNode->pFirstChild; pNode = pNode->pFirstChild)
        ++nLevels;
    EXPECT_EQ(nLevels, nDepth - 1);
    EXPECT_STREQ(XmlGetValue(pNode), "x");
    XmlDeleteDocument(pDoc);

    // Unclosed: every one of the nodes is taken back.
    pDoc = XmlNewDocument();
    // Opening tags only: there is one error, and all 200000 nodes are removed, leaving the root
    // empty and no main element.
    EXPECT_EQ(XmlLoadString(pDoc, nullptr, open.c_str()), nullptr);
    EXPECT_EQ(recorder.Texts(Box::Error), std::vector<std::string>{"Missing close tag </a> under parent <a>!"});
    EXPECT_EQ(pDoc->root.pFirstChild, nullptr);
    EXPECT_EQ(XmlGetMainElement(pDoc), nullptr);
    XmlDeleteDocument(pDoc);
}

TEST(XmlParserHostile, TokenBeyondTheCapIsRefused)
{
    // The buffer grows by doubling to 1024 bytes, then by 1024; past 64 MiB it is refused.
    CMessageRecorder recorder;
    XmlDocument* pDoc = XmlNewDocument();
    // A value of exactly 64 MiB (67108864 bytes) between tags.
    std::string text = "<a>" + std::string(64u * 1024u * 1024u, 'v') + "</a>";
    EXPECT_EQ(XmlLoadString(pDoc, nullptr, text.c_str()), nullptr);
    // Growth in 1024-byte steps would need 67108864 + 1024 = 67109888 bytes, which is past the
    // cap, so the load fails with this one message.
    EXPECT_EQ(recorder.Texts(Box::Error), std::vector<std::string>{"Unable to grow string buffer to 67109888 bytes!"});
    EXPECT_EQ(pDoc->root.pFirstChild, nullptr);
    XmlDeleteDocument(pDoc);

    // Just below the cap the text is kept whole.
    recorder.Clear();
    pDoc = XmlNewDocument();
    // Eight bytes below the cap, the value loads whole and no message is reported.
    text = "<a>" + std::string(64u * 1024u * 1024u - 8u, 'v') + "</a>";
    ASSERT_NE(XmlLoadString(pDoc, nullptr, text.c_str()), nullptr);
    EXPECT_EQ(std::string(XmlGetValue(XmlGetMainElement(pDoc))).size(), 64u * 1024u * 1024u - 8u);
    EXPECT_TRUE(recorder.Messages().empty());
    XmlDeleteDocument(pDoc);
}

TEST(XmlParserHostile, LongNamesAndValuesGrowTheBuffers)
{
    // A 5000-byte name used as both element and attribute name, and 7000-byte values, are well
    // past 1024 bytes, so every buffer must grow through its 1024-byte steps.
    const std::string name(5000, 'n');
    const std::string value(7000, 'v');
    const std::string text = "<" + name + " " + name + "=\"" + value + "\">" + value + "</" + name + ">";
    CMessageRecorder recorder;
    XmlDocument* pDoc = XmlNewDocument();
    ASSERT_NE(XmlLoadString(pDoc, nullptr, text.c_str()), nullptr);
    XmlNode* pMain = XmlGetMainElement(pDoc);
    EXPECT_EQ(pMain->pszName, name);
    EXPECT_EQ(XmlGetAttribute(pMain, name.c_str()), value);
    EXPECT_EQ(XmlGetValue(pMain), value);
    EXPECT_TRUE(recorder.Messages().empty());
    XmlDeleteDocument(pDoc);
}

}   // namespace

namespace {

// A document shaped like a result file: settings as values, then one element per rate.
XmlDocument* NewResultDocument()
{
    // Uses each kind of value adder once: strings, bools, signed, unsigned, 64-bit and real. It
    // then adds 21 rate elements with attributes and an element with no children.
    XmlDocument* pDoc = XmlNewDocument();
    XmlNode* pMain = XmlNewXml(pDoc, nullptr, "benchmark");
    XmlSetAttribute(pMain, "version", "5.00.2");
    XmlAddValue(pMain, "drive", const_cast<char*>("/mnt/data"), 1);
    // Holds <, >, &, " and ', so saving must escape each one and loading must restore it.
    XmlAddValue(pMain, "description", const_cast<char*>("Disk <A> & \"B\" it's"), 1);
    XmlAddBool(pMain, "verifydata", 1);
    XmlAddBool(pMain, "directio", 0);
    XmlAddUInt(pMain, "queuedepth", 32);
    XmlAddInt(pMain, "pattern", -1);
    XmlAddUInt64(pMain, "filesize", 34359738368ull);
    XmlAddReal(pMain, "maxbps", 1234567.5);
    XmlNode* pRates = XmlAddElement(pMain, "rates");
    for (int i = 0; i < 21; ++i) {
        XmlNode* pRate = XmlAddElement(pRates, "rate");
        XmlSetAttribute(pRate, "index", std::to_string(i).c_str());
        XmlAddValue(pRate, "label", const_cast<char*>(i < 11 ? "512" : "64M"), 1);
        // 512 << (i % 20) goes up to 512 << 19 = 268435456, and i = 20 wraps back to 512.
        XmlAddUInt(pRate, "iosize", 512u << (i % 20));
        XmlAddUInt64(pRate, "writebps", 1000000ull * static_cast<unsigned>(i));
        XmlAddUInt64(pRate, "readiops", 77ull * static_cast<unsigned>(i));
        XmlAddUInt(pRate, "flags", static_cast<unsigned>(i % 16));
    }
    XmlAddElement(pMain, "empty");
    return pDoc;
}

TEST(XmlRoundTrip, WrittenResultLoadsBackToTheSameBytes)
{
    CMessageRecorder recorder;
    XmlDocument* pDoc = NewResultDocument();
    // The saved text belongs to the caller and is released below with std::free.
    char* pszFirst = XmlSaveString(pDoc);
    ASSERT_NE(pszFirst, nullptr);

    XmlDocument* pLoaded = XmlNewDocument();
    ASSERT_NE(XmlLoadString(pLoaded, nullptr, pszFirst), nullptr);
    // The tree loaded back must match the one built; the second save must then match the first
    // byte for byte.
    EXPECT_EQ(DescribeDocument(pLoaded), DescribeDocument(pDoc));
    EXPECT_STREQ(XmlGetMainElement(pLoaded)->pszName, "benchmark");
    char* pszSecond = XmlSaveString(pLoaded);
    ASSERT_NE(pszSecond, nullptr);
    EXPECT_STREQ(pszSecond, pszFirst);
    EXPECT_TRUE(recorder.Messages().empty());

    std::free(pszSecond);
    std::free(pszFirst);
    XmlDeleteDocument(pLoaded);
    XmlDeleteDocument(pDoc);
}

TEST(XmlRoundTrip, SavedFileLoadsBackToTheSameFile)
{
    CTempDir folder;
    CMessageRecorder recorder;
    XmlDocument* pDoc = NewResultDocument();
    const std::string first = folder.File("first.bmk");
    const std::string second = folder.File("second.bmk");
    // XmlSaveFile reports success as 1.
    ASSERT_EQ(XmlSaveFile(pDoc, first.c_str()), 1);

    XmlDocument* pLoaded = XmlNewDocument();
    ASSERT_NE(XmlLoadFile(pLoaded, nullptr, first.c_str()), nullptr);
    EXPECT_EQ(DescribeDocument(pLoaded), DescribeDocument(pDoc));
    ASSERT_EQ(XmlSaveFile(pLoaded, second.c_str()), 1);

    // Reads in binary mode, so the bytes are compared exactly as they were written, line ends
    // included.
    auto ReadAll = [](const std::string& path) {
        std::string bytes;
        std::FILE* pFile = std::fopen(path.c_str(), "rb");
        EXPECT_NE(pFile, nullptr);
        if (!pFile)
            return bytes;
        char chunk[4096];
        std::size_t nRead;
        while ((nRead = std::fread(chunk, 1, sizeof chunk, pFile)) > 0)
            bytes.append(chunk, nRead);
        std::fclose(pFile);
        return bytes;
    };
    const std::string bytes = ReadAll(first);
    EXPECT_EQ(ReadAll(second), bytes);
    // The saved file uses CR LF line ends, which the load turns back into LF, so the second save
    // reproduces them exactly.
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
    EXPECT_TRUE(recorder.Messages().empty());
    XmlDeleteDocument(pLoaded);
    XmlDeleteDocument(pDoc);
}

}   // namespace
