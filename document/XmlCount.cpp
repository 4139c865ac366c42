/*
 * Reads a node's text as an unsigned count no larger than nMax, refusing a leading sign.
 */
#include "document/XmlCount.h"

#include "xml/Xml.h"

bool ReadCount(XmlNode* pNode, uint64_t nMax, uint64_t& nValue)
{
    const char* pszValue = XmlGetValue(pNode);
    if (!pszValue)
        return false;
    while (*pszValue == ' ' || *pszValue == '\t' || *pszValue == '\r' || *pszValue == '\n')
        ++pszValue;
    uint64_t n;
    // The first non-blank must be a digit before the library parses the whole text; too large a
    // value is refused.
    if (*pszValue < '0' || *pszValue > '9' || !XmlGetUInt64(pNode, &n) || n > nMax)
        return false;
    nValue = n;
    return true;
}
