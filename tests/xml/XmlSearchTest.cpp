/*
 * Builds one fixed tree and checks the traversal and lookup functions on it. XmlNextNode and
 * XmlPrevNode walk in document order within an optional top node. XmlFindNode matches a name, an
 * attribute and a value, either across descendants or among siblings only. XmlFindPath follows
 * slash-separated steps, where a leading "*" means any depth. An XmlIndex sorts elements by an
 * attribute and finds them by binary search. Each test builds its own Tree, so the extra node
 * added in the path test reaches no other test.
 */
#include "XmlTreeSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltree;

namespace {

// r
//   a id=1
//     b
//       c id=2
//   a id=3
//     b id=4
//       d
//       c
//   #text
//   e
struct Tree
{
    // The unique_ptr deletes the whole document when the Tree goes out of scope. The node pointers
    // below only borrow from it.
    Document doc = NewDocument();
    XmlNode* pMain = nullptr;
    XmlNode* pA1 = nullptr;
    XmlNode* pB1 = nullptr;
    XmlNode* pC1 = nullptr;
    XmlNode* pA2 = nullptr;
    XmlNode* pB2 = nullptr;
    XmlNode* pD = nullptr;
    XmlNode* pC2 = nullptr;
    XmlNode* pText = nullptr;
    XmlNode* pE = nullptr;

    Tree()
    {
        // XmlNewXml also places a declaration before "r", which the walk without a top reaches
        // later in the tests.
        pMain = XmlNewXml(doc.get(), nullptr, "r");
        pA1 = XmlAddElement(pMain, "a");
        XmlSetAttribute(pA1, "id", "1");
        pB1 = XmlAddElement(pA1, "b");
        pC1 = XmlAddElement(pB1, "c");
        XmlSetAttribute(pC1, "id", "2");
        pA2 = XmlAddElement(pMain, "a");
        XmlSetAttribute(pA2, "id", "3");
        pB2 = XmlAddElement(pA2, "b");
        XmlSetAttribute(pB2, "id", "4");
        pD = XmlAddElement(pB2, "d");
        pC2 = XmlAddElement(pB2, "c");
        pText = XmlAddText(pMain, "text");
        pE = XmlAddElement(pMain, "e");
    }
};

}   // namespace

TEST(XmlSearch, NextAndPrevWalkInDocumentOrderWithinTheTop)
{
    Tree t;
    // The expected order is pre-order: each node comes before its children, and children come in
    // sibling order.
    const std::vector<XmlNode*> order = {t.pA1, t.pB1, t.pC1, t.pA2, t.pB2, t.pD, t.pC2, t.pText, t.pE};
    std::vector<XmlNode*> forward;
    // Starting from the top itself yields its first descendant. Each call after that continues
    // from the node returned last.
    for (XmlNode* p = XmlNextNode(t.pMain, t.pMain); p; p = XmlNextNode(p, t.pMain))
        forward.push_back(p);
    EXPECT_EQ(forward, order);
    std::vector<XmlNode*> backward;
    // Each node is inserted at the front, so walking backwards rebuilds the forward order for the
    // comparison.
    for (XmlNode* p = t.pE; p; p = XmlPrevNode(p, t.pMain))
        backward.insert(backward.begin(), p);
    EXPECT_EQ(backward, order);

    // Within a smaller top the walk stays inside it.
    EXPECT_EQ(XmlNextNode(t.pC1, t.pA1), nullptr);
    // c1 is the last node inside a1, so the step after it leaves a1 and returns nullptr.
    EXPECT_EQ(XmlNextNode(t.pA1, t.pA1), t.pB1);
    EXPECT_EQ(XmlPrevNode(t.pB1, t.pA1), nullptr);
    EXPECT_EQ(XmlPrevNode(t.pC1, t.pA1), t.pB1);
    // Without a top: the whole document, the root never returned.
    EXPECT_EQ(XmlNextNode(t.pC1, nullptr), t.pA2);
    EXPECT_EQ(XmlNextNode(t.pE, nullptr), nullptr);
    XmlNode* pDeclaration = XmlFirstChild(XmlGetRoot(t.doc.get()));
    // Stepping back from the main element reaches the declaration XmlNewXml added. Stepping back
    // from the declaration gives nullptr rather than the root.
    EXPECT_EQ(XmlPrevNode(t.pMain, nullptr), pDeclaration);
    EXPECT_EQ(XmlPrevNode(pDeclaration, nullptr), nullptr);
    EXPECT_EQ(XmlNextNode(nullptr, t.pMain), nullptr);
    EXPECT_EQ(XmlPrevNode(nullptr, t.pMain), nullptr);
}

TEST(XmlSearch, FindNodeByNameAndAttribute)
{
    Tree t;
    struct Case
    {
        const char* pszTrace;
        XmlNode* pFrom;
        XmlNode* pTop;
        const char* pszName;
        const char* pszAttribute;
        const char* pszValue;
        int bDescend;
        XmlNode* pExpected;
    };
    // With bDescend 0, only the siblings after pFrom are searched; when pFrom is the top, its
    // children are searched. From c2, "any name" returns e rather than the text node between them,
    // because the text node has no name.
    const Case aCases[] = {
        {"first c anywhere", t.pMain, t.pMain, "c", nullptr, nullptr, 1, t.pC1},
        {"next c after the first", t.pC1, t.pMain, "c", nullptr, nullptr, 1, t.pC2},
        {"no c after the last", t.pC2, t.pMain, "c", nullptr, nullptr, 1, nullptr},
        {"c below the first a only", t.pA1, t.pA1, "c", nullptr, nullptr, 1, t.pC1},
        {"not past the top", t.pC1, t.pA1, "c", nullptr, nullptr, 1, nullptr},
        {"with the attribute", t.pMain, t.pMain, "c", "id", nullptr, 1, t.pC1},
        {"with the attribute's value", t.pMain, t.pMain, "a", "id", "3", 1, t.pA2},
        {"any name with the value", t.pMain, t.pMain, nullptr, "id", "4", 1, t.pB2},
        {"any name: the next named node", t.pC2, t.pMain, nullptr, nullptr, nullptr, 1, t.pE},
        {"value nobody has", t.pMain, t.pMain, "a", "id", "9", 1, nullptr},
        {"siblings only: not the grandchild", t.pMain, t.pMain, "c", nullptr, nullptr, 0, nullptr},
        {"siblings only: the children of the top", t.pMain, t.pMain, "e", nullptr, nullptr, 0, t.pE},
        {"siblings only: after a node", t.pA1, t.pMain, "a", nullptr, nullptr, 0, t.pA2},
        {"siblings only: not before it", t.pA2, t.pMain, "a", nullptr, nullptr, 0, nullptr},
        {"no start node", nullptr, t.pMain, "a", nullptr, nullptr, 1, nullptr},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszTrace);
        EXPECT_EQ(XmlFindNode(c.pFrom, c.pTop, c.pszName, c.pszAttribute, c.pszValue, c.bDescend), c.pExpected);
    }
}

TEST(XmlSearch, PathStepsThroughChildrenOrAnyDepth)
{
    Tree t;
    std::string longStep(256, 'n');
    std::string longestStep(255, 'n');
    // The 255-character name is added under e for the path length cases only.
    XmlNode* pLong = XmlAddElement(t.pE, longestStep.c_str());
    struct Case
    {
        const char* pszTrace;
        XmlNode* pFrom;
        std::string path;
        XmlNode* pExpected;
    };
    // In "a/b/d", the first a's b has no d, so the search moves on to the second a. Empty steps
    // are skipped. A step of 256 characters finds nothing, while a step of 255 characters still
    // matches.
    const Case aCases[] = {
        {"child", t.pMain, "a", t.pA1},
        {"grandchild", t.pMain, "a/b", t.pB1},
        {"a later a that has the rest", t.pMain, "a/b/d", t.pD},
        {"three steps", t.pMain, "a/b/c", t.pC1},
        {"no such child", t.pMain, "b", nullptr},
        {"any depth", t.pMain, "*/c", t.pC1},
        {"any depth then children", t.pMain, "*/b/d", t.pD},
        {"any depth below a node", t.pA2, "*/c", t.pC2},
        {"from the root", XmlGetRoot(t.doc.get()), "r/e", t.pE},
        {"empty steps left out", t.pMain, "a//b/", t.pB1},
        {"empty path", t.pMain, "", nullptr},
        {"only the prefix", t.pMain, "*/", nullptr},
        {"a step of 255 characters", t.pMain, "e/" + longestStep, pLong},
        {"a step of 256 characters", t.pMain, "e/" + longStep, nullptr},
        {"a name is matched whole", t.pMain, "a/bb", nullptr},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszTrace);
        EXPECT_EQ(XmlFindPath(c.pFrom, c.path.c_str()), c.pExpected);
    }
    // A null start node or a null path returns nullptr.
    EXPECT_EQ(XmlFindPath(nullptr, "a"), nullptr);
    EXPECT_EQ(XmlFindPath(t.pMain, nullptr), nullptr);
}

TEST(XmlSearch, IndexSortsByTheAttributeAndFindsByBinarySearch)
{
    Document doc = NewDocument();
    XmlNode* pMain = XmlNewXml(doc.get(), nullptr, "r");
    // Two nodes share "c" so that lookups of equal values can be checked. Six direct items plus
    // the nested one give the 7 entries expected below.
    const char* apszIds[] = {"m", "c", "x", "c", "a", "q"};
    std::vector<XmlNode*> items;
    for (const char* pszId : apszIds) {
        XmlNode* pItem = XmlAddElement(pMain, "item");
        XmlSetAttribute(pItem, "id", pszId);
        items.push_back(pItem);
    }
    XmlNode* pNested = XmlAddElement(XmlAddElement(pMain, "group"), "item");
    XmlSetAttribute(pNested, "id", "n");
    XmlAddElement(pMain, "item");                                   // no id: left out
    XmlSetAttribute(XmlAddElement(pMain, "item"), "id", nullptr);   // bare id: left out
    XmlSetAttribute(XmlAddElement(pMain, "other"), "id", "b");      // another name

    XmlIndex* pIndex = XmlNewIndex(pMain, "item", "id");
    ASSERT_NE(pIndex, nullptr);
    // Items without an id, an id with no value, and an element of another name are all left out.
    ASSERT_EQ(pIndex->nNodes, 7);
    std::string sorted;
    for (int i = 0; i < pIndex->nNodes; ++i)
        sorted += XmlGetAttribute(pIndex->apNodes[i], "id");
    EXPECT_EQ(sorted, "accmnqx");
    EXPECT_EQ(XmlFindIndex(pIndex, "c"), items[1]);   // the first of equal values in document order
    EXPECT_EQ(XmlFindIndex(pIndex, "x"), items[2]);
    EXPECT_EQ(XmlFindIndex(pIndex, "a"), items[4]);
    EXPECT_EQ(XmlFindIndex(pIndex, "n"), pNested);
    EXPECT_EQ(XmlFindIndex(pIndex, "b"), nullptr);
    EXPECT_EQ(XmlFindIndex(pIndex, "zz"), nullptr);
    // Neither an empty value nor a null value matches any entry.
    EXPECT_EQ(XmlFindIndex(pIndex, ""), nullptr);
    EXPECT_EQ(XmlFindIndex(pIndex, nullptr), nullptr);
    XmlDeleteIndex(pIndex);

    XmlIndex* pEmpty = XmlNewIndex(pMain, "none", "id");
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pEmpty->nNodes, 0);
    EXPECT_EQ(XmlFindIndex(pEmpty, "a"), nullptr);
    XmlDeleteIndex(pEmpty);
    // A null top gives no index, and XmlDeleteIndex accepts null.
    EXPECT_EQ(XmlNewIndex(nullptr, "item", "id"), nullptr);
    XmlDeleteIndex(nullptr);
}
