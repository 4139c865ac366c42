/*
 * Drives XmlLoadString and XmlLoadBuffer through tables of inputs and compares each loaded tree,
 * flattened by DescribeDocument, with an expected string. It also compares the error texts
 * captured by a CMessageRecorder. Each case builds its own document, loads into it, checks it and
 * deletes it, so the cases share no state. A failed load must leave the root without children and
 * the document without a main element. Later tests cover lists of 50000 attributes, the type and
 * custom callbacks that decide what element text becomes, and where messages are cut.
 */
#include "XmlParserSupport.h"

#include "tests/support/MessageRecorder.h"
#include "xml/Xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using xmltest::Describe;
using xmltest::DescribeDocument;

namespace {

using Box = CMessageRecorder::Box;

// One input and its expected result. The success table compares the result with the described
// tree; the failure table compares it with the single error text.
struct LoadCase
{
    const char* pszInput;
    const char* pszExpected;   // the tree, or the one message of a failed load
};

TEST(XmlParser, BuildsTheTreeTheTextDescribes)
{
    // In the expected strings, top-level nodes are separated by commas, children sit in brackets,
    // attributes sit in braces, and an element's text follows its name as ="...". For example,
    // "<a&#66;>" becomes "aB", which shows that entities are decoded inside tag names as well.
    const LoadCase aCases[] = {
        {"<a> text </a>", "a=\"text\""},
        {"<a>&#65;</a>", "a=\"A\""},
        {"<a>&#x41;</a>", "a=\"A\""},
        {"<a>&amp;</a>", "a=\"&\""},
        {"<a>&#65abc;</a>", "a=\"A\""},   // digits end at the first other character
        {"<a>&lt;&gt;&quot;&apos;&Alpha;&alpha;</a>", "a=\"<>\"'\xCE\x91\xCE\xB1\""},
        {"<a/>", "a"},
        {"<a></a>", "a"},
        {"<a>\n  <b>x</b>\n  <c/>\n</a>\n", "a[b=\"x\",c]"},
        {"<a>x<b/>y</a>", "a=\"y\"[b]"},   // a later text of the same element replaces the earlier
        {"<a >x</a >", "a=\"x\""},
        {"<a&#66;>x</a&#66;>", "aB=\"x\""},
        {"<a.b-c_1:d>x</a.b-c_1:d>", "a.b-c_1:d=\"x\""},
        {"<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</a>", "a=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"\xEF\xBB\xBF<a>x\xEF\xBB\xBFy</a>", "a=\"xy\""},   // byte order marks are skipped anywhere
        {"<a/>\xE9x", "a"},   // the bad sequence after the main element just ends the input
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE r>\n<!-- c -->\n<r><![CDATA[ <x> ]]></r>\n",
         "?xml version=\"1.0\" encoding=\"utf-8\"?,!DOCTYPE r,!-- c --,r[![CDATA[ <x> ]]]"},
        {"<?pi?><a/><!-- after -->", "?pi?,a,!-- after --"},
        {"<!DOCTYPE a [&lt;]><a/>", "!DOCTYPE a [<],a"},   // entities are decoded in declarations
        {"<!-- x --->y --><a/>", "!-- x --->y --,a"},      // "--" after "-" does not close a comment
        {"<a><!-- in --></a>", "a[!-- in --]"},
        {"<a b=\"1\" c='2' d=3 'e f'=\"4\" g = \"x&amp;y\" h=\"it's\"/>", "a{b=1,c=2,d=3,'e f'=4,g=x&y,h=it's}"},
        {"<a b=\"1\"?>x</a>", "a{b=1}=\"x\""},
        {"<a b=1/>", "a{b=1}"},
        {"<a b=\"<>\"></a>", "a{b=<>}"},
        {"<a>x\r\ny</a>", "a=\"x\r\ny\""},   // a string is not a text-mode file
    };
    for (const LoadCase& c : aCases) {
        SCOPED_TRACE(c.pszInput);
        // Each case gets its own recorder, so a message from an earlier case cannot be counted
        // against this one.
        CMessageRecorder recorder;
        XmlDocument* pDoc = XmlNewDocument();
        ASSERT_NE(pDoc, nullptr);
        // The return value is the first top-level node, not the main element. In the declaration
        // case it is the ?xml node, and the next line checks that it matches the root's first
        // child.
        XmlNode* pFirst = XmlLoadString(pDoc, nullptr, c.pszInput);
        EXPECT_EQ(pFirst, pDoc->root.pFirstChild);
        EXPECT_EQ(DescribeDocument(pDoc), c.pszExpected);
        // The first message is streamed only when the expectation fails, and it fails only when at
        // least one message was recorded.
        EXPECT_TRUE(recorder.Messages().empty()) << recorder.Messages()[0].text;
        XmlDeleteDocument(pDoc);
    }
}

TEST(XmlParser, MainElementIsTheFirstTopLevelElement)
{
    CMessageRecorder recorder;
    XmlDocument* pDoc = XmlNewDocument();
    ASSERT_NE(XmlLoadString(pDoc, nullptr, "<?xml version=\"1.0\"?><!-- c --><main><sub/></main>"), nullptr);
    ASSERT_NE(XmlGetMainElement(pDoc), nullptr);
    EXPECT_STREQ(XmlGetMainElement(pDoc)->pszName, "main");
    XmlDeleteDocument(pDoc);
}

TEST(XmlParser, FailsWithItsOneMessageAndKeepsNothing)
{
    // A 100-character entity name is longer than the loader accepts. The input string is declared
    // before the table because the table keeps only its c_str pointer.
    const std::string sLongEntity(100, 'e');
    const std::string sLongEntityInput = "<a>&" + sLongEntity + ";</a>";
    // Refused code points include 0x110000 (above the Unicode range), 0xD800 (a surrogate), and
    // 0xFFFE and 0xFFFF (noncharacters). An upper-case X in a hex reference is refused too. The
    // three UTF-8 cases use more bytes than the character needs.
    const LoadCase aCases[] = {
        {"<a/><b/>", "<b> cannot be a second root node after <a>"},
        {"<a><b></a>", "Mismatched close tag </a> under parent <b>!"},
        {"<a>", "Missing close tag </a> under parent <*ROOT*>!"},
        {"<a><b>", "Missing close tag </b> under parent <a>!"},
        {"<a>\xE9x</a>", "Missing close tag </a> under parent <*ROOT*>!"},
        {"</a>", "Mismatched close tag </a> under parent <*ROOT*>!"},
        {"<a>&foo;</a>", "Entity name \"foo;\" not supported under parent <a>!"},
        {"<a>&#X41;</a>", "Entity name \"#X41;\" not supported under parent <a>!"},
        {"<a>&#x110000;</a>", "Entity name \"#x110000;\" not supported under parent <a>!"},
        {"<a>&#xD800;</a>", "Entity name \"#xD800;\" not supported under parent <a>!"},
        {"<a>&#65535;</a>", "Entity name \"#65535;\" not supported under parent <a>!"},
        {"<a>&#xFFFE;</a>", "Entity name \"#xFFFE;\" not supported under parent <a>!"},
        {"<a>&#0;</a>", "Bad control character 0x00 under parent <a> not allowed by XML standard!"},
        {"<a>&amp</a>", "Character entity \"amp\" not terminated under parent <a>!"},
        {"<a>&amp", "Character entity \"amp\" not terminated under parent <a>!"},
        {sLongEntityInput.c_str(), "Entity name too long under parent <a>!"},
        {"<a>&#1;</a>", "Bad control character 0x01 under parent <a> not allowed by XML standard!"},
        {"<a>\x01</a>", "Bad control character 0x01 not allowed by XML standard!"},
        {"<a/>\x1f", "Bad control character 0x1f not allowed by XML standard!"},
        {"<a>\xC1\x81</a>", "Invalid UTF-8 sequence for character 0x0041!"},
        {"<a>\xE0\x81\x81</a>", "Invalid UTF-8 sequence for character 0x0041!"},
        {"<a>\xF0\x80\x81\x81</a>", "Invalid UTF-8 sequence for character 0x0041!"},
        {"<a<b>", "Bare < in element!"},
        {"<a <b>", "Bare < in element a!"},
        {"<a/ >", "Expected > but got ' ' instead for element <a/>!"},
        {"<a b='1'/ >", "Expected '>' after '/' for element a, but got ' '!"},
        {"<a b=1/x>", "Expected '>' after '/' for element a, but got 'x'!"},
        {"<a b>", "Missing value for attribute 'b' in element a!"},
        {"<a b c='1'>", "Missing value for attribute 'b' in element a!"},
        {"<a b=>", "Missing value for attribute 'b' in element a!"},
        {"<a b=", "Missing value for attribute 'b' in element a!"},
        {"<!-- x", "Early EOF in comment node!"},
        {"<a><![CDATA[x]]", "Early EOF in CDATA node!"},
        {"<?xml", "Early EOF in processing instruction node!"},
        {"<!DOCTYPE a", "Early EOF in declaration node!"},
        {"<![CDATA[x]]><a/>", "CDATA ![CDATA[x]] outside root element!"},
        {"<a><?pi?></a>", "<?pi?> must be outside root element!"},
        {"<a><!DOCTYPE a></a>", "<!DOCTYPE a> must be outside root element!"},
    };
    for (const LoadCase& c : aCases) {
        SCOPED_TRACE(c.pszInput);
        CMessageRecorder recorder;
        XmlDocument* pDoc = XmlNewDocument();
        ASSERT_NE(pDoc, nullptr);
        // The load fails even when part of the tree was already built. For "<a><b>", both a and b
        // are open when the input ends.
        EXPECT_EQ(XmlLoadString(pDoc, nullptr, c.pszInput), nullptr);
        // Comparing against a one-element vector means that a second error message would fail the
        // case as well.
        EXPECT_EQ(recorder.Texts(Box::Error), std::vector<std::string>{c.pszExpected});
        EXPECT_EQ(pDoc->root.pFirstChild, nullptr);
        EXPECT_EQ(XmlGetMainElement(pDoc), nullptr);
        XmlDeleteDocument(pDoc);
    }
}

TEST(XmlParser, FailsWithoutMessageWhereTheInputCannotBeATag)
{
    // Each input must make the load return nullptr. The loop below accepts either no message at
    // all or only the missing-close-tag message.
    const char* apszInputs[] = {
        "<a$>",   // a name character below "0" that is no name character
        "<a\"b\"/>",
        "<a b='1' b='2'/>",   // an attribute name twice
        "<a b='1",            // end of input inside the attributes
        "<a b=1",
        "<a 'b",
        "<a ",
        "<a/",   // cut after "/"
        "<a>\xFE"
        "A</a>",         // neither byte order
        "<a>\xC3</a>",   // a sequence cut short
        "<a>\x80</a>",   // a continuation byte without a lead byte
    };
    for (const char* pszInput : apszInputs) {
        SCOPED_TRACE(pszInput);
        CMessageRecorder recorder;
        XmlDocument* pDoc = XmlNewDocument();
        EXPECT_EQ(XmlLoadString(pDoc, nullptr, pszInput), nullptr);
        // The bad sequences end the input inside "a", which is then missing its close tag.
        for (const std::string& text : recorder.Texts(Box::Error))
            EXPECT_EQ(text, "Missing close tag </a> under parent <*ROOT*>!");
        EXPECT_EQ(pDoc->root.pFirstChild, nullptr);
        XmlDeleteDocument(pDoc);
    }
}

// An element "a" with nCount attributes named n0, n1, ...; the one at nRepeat (when below
// nCount) takes the name of the one at nFirst instead, and pszRepeatTail follows its name.
std::string ManyAttributes(int nCount, int nFirst, int nRepeat, const char* pszRepeatTail)
{
    // Example: ManyAttributes(3, 0, 2, ">") gives "<a n0='0' n1='1' n0>". With nRepeat at or above
    // nCount, the result is "<a n0='0' n1='1' n2='2'/>". Values are i % 10, so each value is one
    // digit.
    std::string text = "<a";
    for (int i = 0; i < nCount; ++i) {
        if (i == nRepeat) {
            text += " n" + std::to_string(nFirst) + pszRepeatTail;
            // Returning here skips the "/>" at the end, so pszRepeatTail alone decides how the tag
            // ends.
            return text;
        }
        text += " n" + std::to_string(i) + "='" + std::to_string(i % 10) + "'";
    }
    return text + "/>";
}

TEST(XmlParser, RefusesARepeatedNameFarFromTheFirst)
{
    struct RepeatCase
    {
        int nFirst;
        int nRepeat;
    };
    // Near and far apart, and on both sides of where a long list stops being searched name by name.
    const RepeatCase aCases[] = {{0, 49999}, {0, 1}, {15, 16}, {16, 17}, {3, 17}, {17, 18}, {40, 41}, {1000, 4999}};
    for (const RepeatCase& c : aCases) {
        // A repeat with a value, and one without: the name alone refuses it, before the
        // missing value is noticed.
        for (const char* pszTail : {"='2'/>", ">"}) {
            std::string text = ManyAttributes(50000, c.nFirst, c.nRepeat, pszTail);
            // The text is about half a megabyte, so only its last 40 characters go into the trace.
            // The min guards against text shorter than 40 characters.
            SCOPED_TRACE(text.substr(text.size() - std::min<std::size_t>(text.size(), 40)));
            CMessageRecorder recorder;
            XmlDocument* pDoc = XmlNewDocument();
            ASSERT_NE(pDoc, nullptr);
            EXPECT_EQ(XmlLoadString(pDoc, nullptr, text.c_str()), nullptr);
            // No message is expected for either tail. For the ">" tail, this means the
            // missing-value error is never reached.
            EXPECT_TRUE(recorder.Messages().empty());
            EXPECT_EQ(pDoc->root.pFirstChild, nullptr);
            EXPECT_EQ(XmlGetMainElement(pDoc), nullptr);
            XmlDeleteDocument(pDoc);
        }
    }
}

TEST(XmlParser, KeepsManyAttributesInTheirOrder)
{
    // 16 and 17 sit on either side of the size where the repeat test's cases change. Passing
    // nRepeat equal to nCount builds a complete element with no repeated name.
    for (int nCount : {16, 17, 50000}) {
        SCOPED_TRACE(nCount);
        std::string text = ManyAttributes(nCount, 0, nCount, "");
        CMessageRecorder recorder;
        XmlDocument* pDoc = XmlNewDocument();
        ASSERT_NE(pDoc, nullptr);
        XmlNode* pNode = XmlLoadString(pDoc, nullptr, text.c_str());
        ASSERT_NE(pNode, nullptr);
        EXPECT_TRUE(recorder.Messages().empty());
        int i = 0;
        // The walk checks both names and values in source order, and i counts the attributes for
        // the total checked after the loop.
        for (XmlAttribute* pAttribute = pNode->pFirstAttribute; pAttribute; pAttribute = pAttribute->pNext, ++i) {
            ASSERT_STREQ(pAttribute->pszName, ("n" + std::to_string(i)).c_str());
            ASSERT_STREQ(pAttribute->pszValue, std::to_string(i % 10).c_str());
        }
        EXPECT_EQ(i, nCount);
        // Looks up the last attribute by name, which for nCount 17 is "n16" with value "6".
        EXPECT_STREQ(XmlGetAttribute(pNode, ("n" + std::to_string(nCount - 1)).c_str()),
                     std::to_string((nCount - 1) % 10).c_str());
        XmlDeleteDocument(pDoc);
    }
}

TEST(XmlParser, EmptyInputGivesNoneWithoutMessage)
{
    // Empty input, input of only whitespace, and input of only a byte order mark all load nothing
    // and raise no error.
    for (const char* pszInput : {"", " \n\t ", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(pszInput);
        CMessageRecorder recorder;
        XmlDocument* pDoc = XmlNewDocument();
        EXPECT_EQ(XmlLoadString(pDoc, nullptr, pszInput), nullptr);
        EXPECT_TRUE(recorder.Messages().empty());
        EXPECT_EQ(pDoc->root.pFirstChild, nullptr);
        XmlDeleteDocument(pDoc);
    }
}

TEST(XmlParser, NulByteEndsBufferInput)
{
    CMessageRecorder recorder;
    XmlDocument* pDoc = XmlNewDocument();
    // The array holds 13 characters before its terminator: "<a>x</a>" (8), the nul (1) and "<b/>"
    // (4). Passing sizeof - 1 leaves out only the terminator. Because the load stops at the nul,
    // "<b/>" is not seen, so there is no second-root error.
    const char text[] = "<a>x</a>\0<b/>";
    ASSERT_NE(XmlLoadBuffer(pDoc, nullptr, text, sizeof text - 1), nullptr);
    EXPECT_EQ(DescribeDocument(pDoc), "a=\"x\"");
    XmlDeleteDocument(pDoc);

    pDoc = XmlNewDocument();
    // Here the nul falls inside "a", so the load ends before "</a>" is read.
    const char cut[] = "<a>x\0</a>";
    EXPECT_EQ(XmlLoadBuffer(pDoc, nullptr, cut, sizeof cut - 1), nullptr);
    // The recorder was not cleared, but the first load raised no message, so only this one is
    // present.
    EXPECT_EQ(recorder.Texts(Box::Error), std::vector<std::string>{"Missing close tag </a> under parent <*ROOT*>!"});
    XmlDeleteDocument(pDoc);
}

TEST(XmlParser, BufferLoadReadsOnlyTheGivenLength)
{
    XmlDocument* pDoc = XmlNewDocument();
    const std::string text = "<a>xy</a><b/>";
    // 9 is the length of "<a>xy</a>". If "<b/>" were read, it would be refused as a second root.
    ASSERT_NE(XmlLoadBuffer(pDoc, nullptr, text.data(), 9), nullptr);
    EXPECT_EQ(DescribeDocument(pDoc), "a=\"xy\"");
    XmlDeleteDocument(pDoc);
}

// Each Answer* callback returns one fixed node type whatever node it is asked about.
int32_t AnswerText(XmlDocument*, XmlNode*)
{
    return XML_TEXT;
}

int32_t AnswerElement(XmlDocument*, XmlNode*)
{
    return XML_ELEMENT;
}

int32_t AnswerCustom(XmlDocument*, XmlNode*)
{
    return XML_CUSTOM;
}

TEST(XmlParser, TypeCallbackDecidesWhatTextBecomes)
{
    struct Case
    {
        XmlTypeCallback pfnType;
        const char* pszInput;
        const char* pszExpected;
    };
    // With AnswerElement, no text is kept: p and b both come out without text.
    const Case aCases[] = {
        // Text right after a start tag turns the element into a Text node; other text is a child.
        {AnswerText, "<p>hello<b/>world</p>", "p#\"hello\"[b,#\"world\"]"},
        {AnswerText, "<p> <b/></p>", "p[#\" \",b]"},
        {AnswerElement, "<p>hello<b>x</b></p>", "p[b]"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszInput);
        CMessageRecorder recorder;
        XmlDocument* pDoc = XmlNewDocument();
        XmlSetTypeCallback(pDoc, c.pfnType);
        EXPECT_NE(XmlLoadString(pDoc, nullptr, c.pszInput), nullptr);
        EXPECT_EQ(DescribeDocument(pDoc), c.pszExpected);
        EXPECT_TRUE(recorder.Messages().empty());
        XmlDeleteDocument(pDoc);
    }
}

// Returning 0 for "bad" makes the load fail, as the last phase of the next test shows. For any
// other text, a heap copy is stored, and pfnDestroy frees it when its node is deleted.
int LoadNumber(XmlDocument*, XmlNode* pNode, const char* pszText)
{
    if (std::strcmp(pszText, "bad") == 0)
        return 0;
    pNode->value.pCustom = new std::string(pszText);
    // A lambda without captures converts to a plain function pointer, so it can serve as
    // pfnDestroy.
    pNode->pfnDestroy = [](void* pData) { delete static_cast<std::string*>(pData); };
    return 1;
}

TEST(XmlParser, CustomTextGoesToTheCustomLoadCallback)
{
    CMessageRecorder recorder;
    XmlDocument* pDoc = XmlNewDocument();
    XmlSetTypeCallback(pDoc, AnswerCustom);
    EXPECT_EQ(XmlLoadString(pDoc, nullptr, "<a>12</a>"), nullptr);
    // A Custom type with no load callback set is an error.
    EXPECT_EQ(recorder.Texts(Box::Error), std::vector<std::string>{"Custom type found with no parser!"});
    XmlDeleteDocument(pDoc);

    // The recorder is cleared so that this phase is checked alone. The third phase does not clear
    // it, which works only because this phase records nothing.
    recorder.Clear();
    pDoc = XmlNewDocument();
    XmlSetTypeCallback(pDoc, AnswerCustom);
    XmlSetCustomCallbacks(pDoc, LoadNumber, nullptr);
    ASSERT_NE(XmlLoadString(pDoc, nullptr, "<a>12</a>"), nullptr);
    EXPECT_EQ(DescribeDocument(pDoc), "a@");
    // With no declaration in the input, the root's first child is "a" itself.
    EXPECT_EQ(*static_cast<std::string*>(XmlGetCustom(pDoc->root.pFirstChild)), "12");
    EXPECT_TRUE(recorder.Messages().empty());
    XmlDeleteDocument(pDoc);

    pDoc = XmlNewDocument();
    XmlSetTypeCallback(pDoc, AnswerCustom);
    XmlSetCustomCallbacks(pDoc, LoadNumber, nullptr);
    EXPECT_EQ(XmlLoadString(pDoc, nullptr, "<a>bad</a>"), nullptr);
    EXPECT_EQ(recorder.Texts(Box::Error), std::vector<std::string>{"Bad custom value 'bad' in parent <a>!"});
    EXPECT_EQ(pDoc->root.pFirstChild, nullptr);
    XmlDeleteDocument(pDoc);
}

TEST(XmlParser, MessagesAreCutAtTheReportersLength)
{
    CMessageRecorder recorder;
    XmlDocument* pDoc = XmlNewDocument();
    // The expected text is "Missing close tag </" (20 characters) followed by 129 of the 300 n's,
    // 149 characters in all. The rest of the name and the closing text are cut off.
    std::string name(300, 'n');
    EXPECT_EQ(XmlLoadString(pDoc, nullptr, ("<" + name + ">").c_str()), nullptr);
    std::string expected = "Missing close tag </" + name;
    expected.resize(149);
    EXPECT_EQ(recorder.Texts(Box::Error), std::vector<std::string>{expected});
    XmlDeleteDocument(pDoc);
}

}   // namespace
