/*
 * Keeps each tagged node's attributes as a doubly linked list in the order they were added,
 * reached through the node's first and last attribute pointers. Lookup scans that list by exact
 * name with strcmp. Setting replaces a value in place or appends a new attribute, while appending
 * always adds one. Deleting unlinks the attribute and frees its name, value and record. A value is
 * copied to the heap before the list is touched, so a failed copy leaves the node as it was, and a
 * null value stays null as a bare attribute.
 */
#include "util/Messages.h"
#include "xml/XmlTree.h"

#include <cstdlib>
#include <cstring>

namespace {

// Attributes belong to named nodes; the root and Text nodes are never written with a tag.
bool HasTag(const XmlNode* pNode)
{
    // A node with a null name is also refused, whatever its kind.
    return pNode && pNode->pszName && pNode->nType != XML_ROOT && pNode->nType != XML_TEXT;
}

}   // namespace

XmlAttribute* XmlFindAttribute(XmlNode* pNode, const char* pszName)
{
    if (!pNode || !pszName)
        return nullptr;
    for (XmlAttribute* pAttribute = pNode->pFirstAttribute; pAttribute; pAttribute = pAttribute->pNext) {
        // Names are never null here, since Append links an attribute only after its name was
        // copied.
        if (std::strcmp(pAttribute->pszName, pszName) == 0)
            return pAttribute;
    }
    return nullptr;
}

const char* XmlGetAttribute(XmlNode* pNode, const char* pszName)
{
    XmlAttribute* pAttribute = XmlFindAttribute(pNode, pszName);
    // Null both for a missing attribute and for a bare one; XmlFindAttribute tells the two apart.
    return pAttribute ? pAttribute->pszValue : nullptr;
}

namespace {

// A copy of the value for the attribute (null stays null); false when out of memory.
bool CopyValue(const char* pszName, const char* pszValue, char** ppszCopy)
{
    *ppszCopy = nullptr;
    // A null value needs no copy and still counts as success.
    if (!pszValue)
        return true;
    *ppszCopy = XmlCopyText(pszValue);
    if (!*ppszCopy) {
        ShowMessage(MESSAGE_KIND_ERROR, "Unable to allocate attribute '%s' value!", pszName);
        return false;
    }
    return true;
}

// Appends a new attribute that takes over the value's copy (freed on failure).
XmlAttribute* Append(XmlNode* pNode, const char* pszName, char* pszValueCopy)
{
    // calloc leaves pNext null, so the new attribute correctly ends the list.
    XmlAttribute* pAttribute = static_cast<XmlAttribute*>(std::calloc(1, sizeof(XmlAttribute)));
    if (!pAttribute) {
        ShowMessage(MESSAGE_KIND_ERROR, "Unable to allocate attribute '%s'!", pszName);
        std::free(pszValueCopy);
        return nullptr;
    }
    pAttribute->pszName = XmlCopyText(pszName);
    if (!pAttribute->pszName) {
        ShowMessage(MESSAGE_KIND_ERROR, "Unable to allocate attribute '%s' name!", pszName);
        std::free(pszValueCopy);
        std::free(pAttribute);
        return nullptr;
    }
    pAttribute->pszValue = pszValueCopy;
    // Linking happens only after both allocations succeeded, so a failure never leaves a
    // half-built attribute in the list.
    pAttribute->pPrev = pNode->pLastAttribute;
    if (pNode->pLastAttribute)
        pNode->pLastAttribute->pNext = pAttribute;
    else
        pNode->pFirstAttribute = pAttribute;
    pNode->pLastAttribute = pAttribute;
    return pAttribute;
}

}   // namespace

int XmlSetAttribute(XmlNode* pNode, const char* pszName, const char* pszValue)
{
    if (!HasTag(pNode) || !pszName)
        return 0;
    char* pszValueCopy;
    // The copy is made before the lookup, so an allocation failure leaves any old value untouched.
    if (!CopyValue(pszName, pszValue, &pszValueCopy))
        return 0;
    // Replacing keeps the attribute's place in the list.
    XmlAttribute* pAttribute = XmlFindAttribute(pNode, pszName);
    if (pAttribute) {
        std::free(pAttribute->pszValue);
        pAttribute->pszValue = pszValueCopy;
        return 1;
    }
    return Append(pNode, pszName, pszValueCopy) ? 1 : 0;
}

// Unlike XmlSetAttribute it does not look for the name first, so a name can appear twice, and
// XmlFindAttribute then returns the earlier one.
XmlAttribute* XmlAppendAttribute(XmlNode* pNode, const char* pszName, const char* pszValue)
{
    if (!HasTag(pNode) || !pszName)
        return nullptr;
    char* pszValueCopy;
    if (!CopyValue(pszName, pszValue, &pszValueCopy))
        return nullptr;
    return Append(pNode, pszName, pszValueCopy);
}

int XmlDeleteAttribute(XmlNode* pNode, const char* pszName)
{
    XmlAttribute* pAttribute = XmlFindAttribute(pNode, pszName);
    if (!pAttribute)
        return 0;
    // Deleting the only attribute takes both branches that reset the node, leaving first and last
    // null.
    if (pAttribute->pPrev)
        pAttribute->pPrev->pNext = pAttribute->pNext;
    else
        pNode->pFirstAttribute = pAttribute->pNext;
    if (pAttribute->pNext)
        pAttribute->pNext->pPrev = pAttribute->pPrev;
    else
        pNode->pLastAttribute = pAttribute->pPrev;
    std::free(pAttribute->pszName);
    std::free(pAttribute->pszValue);
    std::free(pAttribute);
    return 1;
}
