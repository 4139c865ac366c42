/*
 * Tests the built-in table of named character entities and the resolver chain that each document
 * keeps. The table must hold 257 names in strict byte order, and each name, looked up by
 * XmlNamedEntity, must give the code stored beside it, including older alias names. A document
 * resolves a name by asking the entries of its chain in the order they were added. A -1 answer
 * passes the name on to the next entry, and the first other answer is taken. The table lookup is
 * itself the first entry of that chain and can be removed like any callback.
 */
#include "xml/Xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(NamedEntityTable, HoldsEveryNameOnceInByteOrder)
{
    // Pins the table's size, so a name added or dropped is noticed here.
    ASSERT_EQ(XML_NAMED_ENTITY_COUNT, 257);
    for (int i = 0; i < XML_NAMED_ENTITY_COUNT; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(XmlNamedEntityName(i), nullptr);
        if (i > 0) {
            // A strictly smaller strcmp for each neighbouring pair proves both the byte order and
            // that no name appears twice.
            EXPECT_LT(std::strcmp(XmlNamedEntityName(i - 1), XmlNamedEntityName(i)), 0)
                << XmlNamedEntityName(i - 1) << " before " << XmlNamedEntityName(i);
        }
    }
    // Indexes outside 0 to count-1 give a null name and a code of -1.
    EXPECT_EQ(XmlNamedEntityName(-1), nullptr);
    EXPECT_EQ(XmlNamedEntityName(XML_NAMED_ENTITY_COUNT), nullptr);
    EXPECT_EQ(XmlNamedEntityCode(XML_NAMED_ENTITY_COUNT), -1);
}

TEST(NamedEntityTable, SearchFindsEveryEntryAtItsOwnCode)
{
    for (int i = 0; i < XML_NAMED_ENTITY_COUNT; ++i) {
        SCOPED_TRACE(XmlNamedEntityName(i));
        // A null document asks the table alone; each name must come back with the code held at its
        // own index.
        EXPECT_EQ(XmlNamedEntity(nullptr, XmlNamedEntityName(i)), XmlNamedEntityCode(i));
    }
}

TEST(NamedEntityTable, KnowsTheCodesOfHtmlAndTheOlderAliases)
{
    struct Case
    {
        const char* pszName;
        int nCode;
    };
    // "ETH" and "Dstrok" share 208, while "yuml" and "Yuml" differ only in case yet give 255 and
    // 376, so the lookup is case-sensitive.
    const Case aCases[] = {
        {"Alpha", 913},   {"alpha", 945},    {"nbsp", 160},     {"euro", 8364},  {"amp", 38},     {"lt", 60},
        {"gt", 62},       {"quot", 34},      {"apos", 39},      {"Dstrok", 208}, {"brkbar", 166}, {"die", 168},
        {"hibar", 175},   {"ETH", 208},      {"eth", 240},      {"yuml", 255},   {"Yuml", 376},   {"fnof", 402},
        {"sigmaf", 962},  {"thetasym", 977}, {"hearts", 9829},  {"loz", 9674},   {"AElig", 198},  {"zwnj", 8204},
        {"rsaquo", 8250}, {"image", 8465},   {"alefsym", 8501}, {"sdot", 8901},  {"lang", 9001},  {"rang", 9002},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(XmlNamedEntity(nullptr, c.pszName), c.nCode);
    }
}

TEST(NamedEntityTable, UnknownNamesAndOtherCaseAreNotFound)
{
    // Near misses: a prefix ("nbs"), an extension ("nbspx"), a trailing space, other case, a
    // numeric reference form, and the empty string all give -1.
    const char* apszNames[] = {"", "AMP", "Amp", "nbs", "nbspx", "foo", "zzzz", "AAAA", "#65", "euro ", "a"};
    for (const char* pszName : apszNames) {
        SCOPED_TRACE(pszName);
        EXPECT_EQ(XmlNamedEntity(nullptr, pszName), -1);
    }
    // A null name gives -1 as well.
    EXPECT_EQ(XmlNamedEntity(nullptr, nullptr), -1);
}

// Counts the callback calls, so the test can see which entries of the chain were asked.
int g_nCalls = 0;

int AnswerEuroAsOne(XmlDocument*, const char* pszName)
{
    ++g_nCalls;
    // Answers only "euro" and returns -1 for any other name, so the chain moves on to the next
    // callback.
    return std::strcmp(pszName, "euro") == 0 ? 1 : -1;
}

int AnswerEverything(XmlDocument*, const char*)
{
    ++g_nCalls;
    return 7;
}

TEST(EntityResolver, TriesTheCallbacksInOrderAndTakesTheFirstAnswer)
{
    XmlDocument* pDoc = XmlNewDocument();
    ASSERT_NE(pDoc, nullptr);
    // A fresh document knows the named entity table only.
    EXPECT_EQ(XmlResolveEntity(pDoc, "euro"), 8364);
    EXPECT_EQ(XmlResolveEntity(pDoc, "unknown"), -1);

    ASSERT_TRUE(XmlAddEntityCallback(pDoc, AnswerEuroAsOne));
    ASSERT_TRUE(XmlAddEntityCallback(pDoc, AnswerEverything));
    g_nCalls = 0;
    EXPECT_EQ(XmlResolveEntity(pDoc, "euro"), 8364);   // the table comes first
    EXPECT_EQ(g_nCalls, 0);
    EXPECT_EQ(XmlResolveEntity(pDoc, "unknown"), 7);   // the table, then each callback in turn
    EXPECT_EQ(g_nCalls, 2);

    // Removing XmlNamedEntity shows that the table is an ordinary entry of the chain; after that,
    // "euro" reaches the first callback and gets 1.
    ASSERT_TRUE(XmlRemoveEntityCallback(pDoc, XmlNamedEntity));
    EXPECT_EQ(XmlResolveEntity(pDoc, "euro"), 1);
    ASSERT_TRUE(XmlRemoveEntityCallback(pDoc, AnswerEuroAsOne));
    ASSERT_TRUE(XmlRemoveEntityCallback(pDoc, AnswerEverything));
    // With every entry removed, nothing answers and the result is -1.
    EXPECT_EQ(XmlResolveEntity(pDoc, "euro"), -1);
    XmlDeleteDocument(pDoc);

    // A null document resolves nothing.
    EXPECT_EQ(XmlResolveEntity(nullptr, "euro"), -1);
}

}   // namespace
