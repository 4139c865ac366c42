#include "util/Messages.h"
#include "xml/XmlParse.h"
#include "xml/XmlTree.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The loader's tags: the name after "<", then comments, CDATA sections, processing
// instructions, declarations, close tags, and start tags with their attributes.

namespace {

// The tag name was complete before a character ended it ("?", "!--", "![CDATA[").
constexpr int NO_TERMINATOR = -3;

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int Next(XmlParser* pParser)
{
    return XmlGetChar(pParser->pDoc, pParser->pInput);
}

bool Holds(const XmlBuffer& buffer, const char* pszText)
{
    return std::strcmp(buffer.pText, pszText) == 0;
}

bool EndsWith(const XmlBuffer& buffer, const char* pszEnd)
{
    std::size_t nEnd = std::strlen(pszEnd);
    return buffer.nLength >= nEnd && std::memcmp(buffer.pText + buffer.nLength - nEnd, pszEnd, nEnd) == 0;
}

// A character for a message, UTF-8 encoded so that no code point is cut to a stray byte.
struct CharText
{
    char sz[8];
    explicit CharText(int c)
    {
        XmlBuffer buffer{sz, sizeof sz, 0, sizeof sz};
        XmlBufferAdd(&buffer, c < 0 ? '?' : c);
    }
};

// Adds the character; "&" first reads an entity and adds its code point instead.
bool AddDecoded(XmlParser* pParser, XmlBuffer* pBuffer, int c)
{
    if (c == '&') {
        c = XmlParserReadEntity(pParser);
        if (c == XML_PARSE_FAILED)
            return false;
    }
    return XmlBufferAdd(pBuffer, c);
}

// Returns the character that ended the name, NO_TERMINATOR, or XML_PARSE_FAILED.
int ReadTagName(XmlParser* pParser)
{
    XmlBuffer* pBuffer = &pParser->buffer;
    XmlBufferClear(pBuffer);
    for (;;) {
        int c = Next(pParser);
        if (c == XML_INPUT_END || IsSpace(c) || c == '>')
            return c;
        if (c == '/' && pBuffer->nLength > 0)
            return c;
        if (c == '<') {
            XmlParserReport(pParser, "Bare < in element!");
            return XML_PARSE_FAILED;
        }
        if (c == '&') {
            if (!AddDecoded(pParser, pBuffer, c))
                return XML_PARSE_FAILED;
        } else if (c >= 0x30 || c == '!' || c == '-' || c == '.' || c == '/') {
            if (!XmlBufferAdd(pBuffer, c))
                return XML_PARSE_FAILED;
        } else {
            return XML_PARSE_FAILED;
        }
        if (Holds(*pBuffer, "?") || Holds(*pBuffer, "!--") || Holds(*pBuffer, "![CDATA["))
            return NO_TERMINATOR;
    }
}

XmlNode* AddMarkupNode(XmlParser* pParser, const char* pszFailure)
{
    XmlNode* pNode = XmlAddElement(pParser->pParent, pParser->buffer.pText);
    if (!pNode) {
        XmlParserReport(pParser, pszFailure, XmlParserName(pParser->pParent));
        return nullptr;
    }
    if (!pParser->pFirst)
        pParser->pFirst = pNode;
    return pNode;
}

// Collects markup up to the ">" that follows the closing text.
bool ReadMarkupBody(XmlParser* pParser, const char* pszClose, std::size_t nMinimum, const char* pszEarlyEnd)
{
    XmlBuffer* pBuffer = &pParser->buffer;
    for (;;) {
        int c = Next(pParser);
        if (c == XML_INPUT_END) {
            XmlParserReport(pParser, "%s", pszEarlyEnd);
            return false;
        }
        if (c == '>' && pBuffer->nLength >= nMinimum && EndsWith(*pBuffer, pszClose))
            return true;
        if (!XmlBufferAdd(pBuffer, c))
            return false;
    }
}

bool ReadComment(XmlParser* pParser)
{
    // A ">" closes only after "--" that is not itself preceded by "-", past the opening "!--".
    XmlBuffer* pBuffer = &pParser->buffer;
    for (;;) {
        if (!ReadMarkupBody(pParser, "--", 5, "Early EOF in comment node!"))
            return false;
        if (pBuffer->pText[pBuffer->nLength - 3] != '-')
            break;
        if (!XmlBufferAdd(pBuffer, '>'))
            return false;
    }
    return AddMarkupNode(pParser, "Unable to add comment node to parent <%s>!") != nullptr;
}

bool ReadCData(XmlParser* pParser)
{
    if (!ReadMarkupBody(pParser, "]]", 0, "Early EOF in CDATA node!"))
        return false;
    if (pParser->pParent == &pParser->pDoc->root) {
        XmlParserReport(pParser, "CDATA %s outside root element!", pParser->buffer.pText);
        return false;
    }
    return AddMarkupNode(pParser, "Unable to add CDATA node to parent <%s>!") != nullptr;
}

// Processing instructions and declarations stand only beside the top-level elements.
bool AddOutsideMarkup(XmlParser* pParser, const char* pszFailure)
{
    if (pParser->pParent != &pParser->pDoc->root) {
        XmlParserReport(pParser, "<%s> must be outside root element!", pParser->buffer.pText);
        return false;
    }
    XmlNode* pNode = AddMarkupNode(pParser, pszFailure);
    if (!pNode)
        return false;
    pParser->nKind = XmlParserKindFor(pParser, pNode);
    return true;
}

bool ReadProcessingInstruction(XmlParser* pParser)
{
    if (!ReadMarkupBody(pParser, "?", 0, "Early EOF in processing instruction node!"))
        return false;
    return AddOutsideMarkup(pParser, "Unable to add processing instruction node to parent <%s>!");
}

bool ReadDeclaration(XmlParser* pParser, int c)
{
    // The character that ended the name belongs to the declaration.
    for (;;) {
        if (c == XML_INPUT_END) {
            XmlParserReport(pParser, "Early EOF in declaration node!");
            return false;
        }
        if (c == '>')
            break;
        if (!AddDecoded(pParser, &pParser->buffer, c))
            return false;
        c = Next(pParser);
    }
    return AddOutsideMarkup(pParser, "Unable to add declaration node to parent <%s>!");
}

bool ReadCloseTag(XmlParser* pParser, int c)
{
    pParser->pDoc->bOpenTag = 0;
    XmlNode* pParent = pParser->pParent;
    // The top is where this load began: closing it would put new nodes outside it.
    if (pParent == pParser->pTop || !pParent->pszName ||
        std::strcmp(pParser->buffer.pText + 1, pParent->pszName) != 0) {
        XmlParserReport(pParser, "Mismatched close tag <%s> under parent <%s>!", pParser->buffer.pText,
                        XmlParserName(pParent));
        return false;
    }
    while (c != '>' && c != XML_INPUT_END)
        c = Next(pParser);
    pParser->pParent = pParent->pParent;
    pParser->nKind = XmlParserKindFor(pParser, pParser->pParent);
    return true;
}

// Reads an attribute's name or unquoted value up to one of the stop characters.
int ReadBare(XmlParser* pParser, XmlBuffer* pBuffer, int c, const char* pszStops)
{
    while (c != XML_INPUT_END && !IsSpace(c) && !std::strchr(pszStops, c)) {
        if (!AddDecoded(pParser, pBuffer, c))
            return XML_PARSE_FAILED;
        c = Next(pParser);
    }
    return c;
}

// Reads up to the closing quote; bKeepQuotes stores both quotes too. False at the end of input.
bool ReadQuoted(XmlParser* pParser, XmlBuffer* pBuffer, int nQuote, bool bKeepQuotes)
{
    if (bKeepQuotes && !XmlBufferAdd(pBuffer, nQuote))
        return false;
    for (;;) {
        int c = Next(pParser);
        if (c == XML_INPUT_END)
            return false;
        if (c == nQuote)
            return !bKeepQuotes || XmlBufferAdd(pBuffer, c);
        if (!AddDecoded(pParser, pBuffer, c))
            return false;
    }
}

// The attribute names of the element being read, for the duplicate check. A search of the
// node's list would make an element with many attributes quadratic; past a few names an
// open-addressing hash set of the names the attributes own answers in constant time. When the
// set cannot get memory the list is searched instead: slower, but the load ends the same.
constexpr std::size_t LIST_SEARCH_LIMIT = 16;
constexpr std::size_t FIRST_SLOTS = 64;

struct NameSet
{
    const char** apszSlots;   // names owned by the node's attributes; null marks a free slot
    std::size_t nSlots;       // a power of two, or 0 while the list is searched
    std::size_t nNames;
    bool bFailed;   // out of memory once: the list is searched from then on
};

// FNV-1a over the bytes before the NUL: the names compare as C strings.
std::size_t HashName(const char* pszName)
{
    uint64_t nHash = 14695981039346656037ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszName); *p; ++p) {
        nHash ^= *p;
        nHash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(nHash ^ (nHash >> 32));
}

// The slot holding the name, or the free slot where it would go; the set is never full.
const char** FindSlot(const NameSet& names, const char* pszName)
{
    std::size_t nMask = names.nSlots - 1;
    for (std::size_t i = HashName(pszName) & nMask;; i = (i + 1) & nMask) {
        const char** ppszSlot = &names.apszSlots[i];
        if (!*ppszSlot || std::strcmp(*ppszSlot, pszName) == 0)
            return ppszSlot;
    }
}

void DropNameSet(NameSet* pNames)
{
    std::free(pNames->apszSlots);
    pNames->apszSlots = nullptr;
    pNames->nSlots = 0;
    pNames->nNames = 0;
}

// Moves the names into a table of nSlots; on failure the set is dropped for the list search.
bool GrowNameSet(NameSet* pNames, std::size_t nSlots)
{
    const char** apszOld = pNames->apszSlots;
    std::size_t nOld = pNames->nSlots;
    const char** apszNew = static_cast<const char**>(std::calloc(nSlots, sizeof(const char*)));
    if (!apszNew) {
        DropNameSet(pNames);
        pNames->bFailed = true;
        return false;
    }
    pNames->apszSlots = apszNew;
    pNames->nSlots = nSlots;
    for (std::size_t i = 0; i < nOld; ++i) {
        if (apszOld[i])
            *FindSlot(*pNames, apszOld[i]) = apszOld[i];
    }
    std::free(apszOld);
    return true;
}

bool HasName(const NameSet& names, XmlNode* pNode, const char* pszName)
{
    if (names.nSlots == 0)
        return XmlFindAttribute(pNode, pszName) != nullptr;
    return *FindSlot(names, pszName) != nullptr;
}

// Records the name of the attribute just appended to the node.
void AddName(NameSet* pNames, XmlNode* pNode, const char* pszName)
{
    if (pNames->bFailed)
        return;
    ++pNames->nNames;
    if (pNames->nSlots == 0) {
        if (pNames->nNames <= LIST_SEARCH_LIMIT)
            return;
        // The list has grown long enough: its names move into the set.
        if (!GrowNameSet(pNames, FIRST_SLOTS))
            return;
        for (XmlAttribute* pAttribute = pNode->pFirstAttribute; pAttribute; pAttribute = pAttribute->pNext)
            *FindSlot(*pNames, pAttribute->pszName) = pAttribute->pszName;
        return;
    }
    // At most half full, so that a probe ends soon.
    if (pNames->nNames * 2 > pNames->nSlots && !GrowNameSet(pNames, pNames->nSlots * 2))
        return;
    *FindSlot(*pNames, pszName) = pszName;
}

// "/" and "?" end a tag only together with ">".
int CheckTagEnd(XmlParser* pParser, XmlNode* pNode, int c)
{
    int nNext = Next(pParser);
    if (nNext == '>')
        return c;
    if (nNext != XML_INPUT_END)
        XmlParserReport(pParser, "Expected '>' after '%s' for element %s, but got '%s'!", CharText(c).sz,
                        XmlParserName(pNode), CharText(nNext).sz);
    return XML_PARSE_FAILED;
}

// Returns the character that ended the tag ('>', '/' or '?') or XML_PARSE_FAILED.
int ReadAttributeList(XmlParser* pParser, XmlNode* pNode, XmlBuffer* pName, XmlBuffer* pValue, NameSet* pNames)
{
    for (;;) {
        int c = Next(pParser);
        while (IsSpace(c))
            c = Next(pParser);
        if (c == XML_INPUT_END)
            return XML_PARSE_FAILED;
        if (c == '/' || c == '?')
            return CheckTagEnd(pParser, pNode, c);
        if (c == '<') {
            XmlParserReport(pParser, "Bare < in element %s!", XmlParserName(pNode));
            return XML_PARSE_FAILED;
        }
        if (c == '>')
            return c;

        XmlBufferClear(pName);
        XmlBufferClear(pValue);
        if (c == '"' || c == '\'') {
            if (!ReadQuoted(pParser, pName, c, true))
                return XML_PARSE_FAILED;
            c = Next(pParser);
        } else {
            c = ReadBare(pParser, pName, c, "=/>?");
            if (c == XML_PARSE_FAILED || c == XML_INPUT_END)
                return XML_PARSE_FAILED;
        }
        if (HasName(*pNames, pNode, pName->pText))
            return XML_PARSE_FAILED;

        while (IsSpace(c))
            c = Next(pParser);
        if (c == '=') {
            c = Next(pParser);
            while (IsSpace(c))
                c = Next(pParser);
        } else {
            c = XML_INPUT_END;   // no "=": the value is missing as at the end of the input
        }
        if (c == XML_INPUT_END || c == '=' || c == '/' || c == '>') {
            XmlParserReport(pParser, "Missing value for attribute '%s' in element %s!", pName->pText,
                            XmlParserName(pNode));
            return XML_PARSE_FAILED;
        }
        int nEnd;
        if (c == '"' || c == '\'') {
            if (!ReadQuoted(pParser, pValue, c, false))
                return XML_PARSE_FAILED;
            nEnd = c;
        } else {
            nEnd = ReadBare(pParser, pValue, c, "=/>");
            if (nEnd == XML_PARSE_FAILED || nEnd == XML_INPUT_END)
                return XML_PARSE_FAILED;
        }
        // The name is new to the node (checked above): no search of the list.
        XmlAttribute* pAttribute = XmlAppendAttribute(pNode, pName->pText, pValue->pText);
        if (!pAttribute)
            return XML_PARSE_FAILED;
        AddName(pNames, pNode, pAttribute->pszName);
        if (nEnd == '/')
            return CheckTagEnd(pParser, pNode, nEnd);
        if (nEnd == '>')
            return nEnd;
    }
}

int ReadAttributes(XmlParser* pParser, XmlNode* pNode)
{
    XmlBuffer name;
    XmlBuffer value;
    if (!XmlBufferInit(&name, "Unable to allocate memory for name!"))
        return XML_PARSE_FAILED;
    if (!XmlBufferInit(&value, "Unable to allocate memory for value!")) {
        XmlBufferFree(&name);
        return XML_PARSE_FAILED;
    }
    NameSet names{};
    int nEnd = ReadAttributeList(pParser, pNode, &name, &value, &names);
    DropNameSet(&names);
    XmlBufferFree(&name);
    XmlBufferFree(&value);
    return nEnd;
}

bool ReadStartTag(XmlParser* pParser, int c)
{
    XmlDocument* pDoc = pParser->pDoc;
    pDoc->bOpenTag = 1;
    XmlNode* pParent = pParser->pParent;
    bool bTopLevel = pParent == &pDoc->root;
    if (bTopLevel && pDoc->pMainElement) {
        XmlParserReport(pParser, "<%s> cannot be a second root node after <%s>", pParser->buffer.pText,
                        XmlParserName(pDoc->pMainElement));
        return false;
    }
    XmlNode* pNode = XmlAddElement(pParent, pParser->buffer.pText);
    if (!pNode) {
        XmlParserReport(pParser, "Unable to add element node to parent <%s>!", XmlParserName(pParent));
        return false;
    }
    if (!pParser->pFirst)
        pParser->pFirst = pNode;
    if (bTopLevel) {
        pDoc->pMainElement = pNode;
        pParser->bSetMain = true;
    }
    int nEnd = c;
    if (IsSpace(c)) {
        nEnd = ReadAttributes(pParser, pNode);
        if (nEnd == XML_PARSE_FAILED)
            return false;
    } else if (c == '/') {
        int nNext = Next(pParser);
        if (nNext != '>') {
            // The end of the input here is a tag cut short: no character to name.
            if (nNext != XML_INPUT_END)
                XmlParserReport(pParser, "Expected > but got '%s' instead for element <%s/>!", CharText(nNext).sz,
                                XmlParserName(pNode));
            return false;   // the rollback deletes the new element
        }
    }
    if (nEnd == '/') {
        pDoc->bOpenTag = 0;
    } else {
        pParser->pParent = pNode;
        pParser->nKind = XmlParserKindFor(pParser, pNode);
    }
    return true;
}

}   // namespace

bool XmlParserReadTag(XmlParser* pParser)
{
    int c = ReadTagName(pParser);
    if (c == XML_PARSE_FAILED)
        return false;
    const XmlBuffer& name = pParser->buffer;
    if (Holds(name, "!--"))
        return ReadComment(pParser);
    if (Holds(name, "![CDATA["))
        return ReadCData(pParser);
    if (name.pText[0] == '?')
        return ReadProcessingInstruction(pParser);
    if (name.pText[0] == '!')
        return ReadDeclaration(pParser, c);
    if (name.pText[0] == '/')
        return ReadCloseTag(pParser, c);
    return ReadStartTag(pParser, c);
}
