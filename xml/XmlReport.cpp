/*
 * Turns a null from the tree's adders, or a zero from XmlSetAttribute, into an error message
 * through ShowMessage, and passes the result back unchanged. The typed value adders share one
 * helper that names the new node and its parent. The element adder and the attribute setter word
 * their own messages.
 */
#include "util/Messages.h"
#include "xml/XmlTree.h"

// Adders for callers that want a failure said to the user rather than checked: each reports
// through the error reporter and returns what the plain adder returned.

namespace {

// Takes the adder's result as an argument, so the adder has already run when the check is made; a
// null parent or null name is shown as "(null)" rather than followed.
XmlNode* ReportValue(XmlNode* pNode, XmlNode* pParent, const char* pszName)
{
    if (!pNode)
        ShowMessage(MESSAGE_KIND_ERROR, "Unable to add XML <%s> to <%s>", XmlNameOrNull(pszName),
                    XmlNameOrNull(pParent ? pParent->pszName : nullptr));
    return pNode;
}

}   // namespace

XmlNode* XmlAddElementReport(XmlNode* pParent, const char* pszName)
{
    XmlNode* pNode = XmlAddElement(pParent, pszName);
    if (!pNode)
        ShowMessage(MESSAGE_KIND_ERROR, "Unable to add XML element <%s>", XmlNameOrNull(pszName));
    return pNode;
}

XmlNode* XmlAddValueReport(XmlNode* pParent, const char* pszName, const char* pszText)
{
    // With a copy the text is only read.
    return ReportValue(XmlAddValue(pParent, pszName, const_cast<char*>(pszText), 1), pParent, pszName);
}

XmlNode* XmlAddBoolReport(XmlNode* pParent, const char* pszName, int bValue)
{
    return ReportValue(XmlAddBool(pParent, pszName, bValue), pParent, pszName);
}

XmlNode* XmlAddIntReport(XmlNode* pParent, const char* pszName, int32_t nValue)
{
    return ReportValue(XmlAddInt(pParent, pszName, nValue), pParent, pszName);
}

XmlNode* XmlAddUIntReport(XmlNode* pParent, const char* pszName, uint32_t nValue)
{
    return ReportValue(XmlAddUInt(pParent, pszName, nValue), pParent, pszName);
}

XmlNode* XmlAddInt64Report(XmlNode* pParent, const char* pszName, int64_t nValue)
{
    return ReportValue(XmlAddInt64(pParent, pszName, nValue), pParent, pszName);
}

XmlNode* XmlAddUInt64Report(XmlNode* pParent, const char* pszName, uint64_t nValue)
{
    return ReportValue(XmlAddUInt64(pParent, pszName, nValue), pParent, pszName);
}

XmlNode* XmlAddRealReport(XmlNode* pParent, const char* pszName, double dValue)
{
    return ReportValue(XmlAddReal(pParent, pszName, dValue), pParent, pszName);
}

// One message covers both ways XmlAddHex can fail: arguments it refuses (a null parent or name, or
// null bytes with a nonzero count) and an allocation that failed.
XmlNode* XmlAddHexReport(XmlNode* pParent, const char* pszName, const void* pBytes, std::size_t nBytes)
{
    return ReportValue(XmlAddHex(pParent, pszName, pBytes, nBytes), pParent, pszName);
}

// The value is named in the message too, so a null value reads "(null)".
int XmlSetAttributeReport(XmlNode* pNode, const char* pszName, const char* pszValue)
{
    int bSet = XmlSetAttribute(pNode, pszName, pszValue);
    if (!bSet)
        ShowMessage(MESSAGE_KIND_ERROR, "Unable to add attr %s=%s to <%s>", XmlNameOrNull(pszName),
                    XmlNameOrNull(pszValue), XmlNameOrNull(pNode ? pNode->pszName : nullptr));
    return bSet;
}
