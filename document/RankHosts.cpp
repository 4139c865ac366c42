/*
 * Stores, under a <hosts> element, where each rank of a multi-process run ran, and reads that
 * element back; it also builds each rank's target path from the drive text. AddRankHosts and
 * ReadRankHosts are paired. Each <host> carries rank, name and target children plus any number of
 * context children. Every text goes through ContextText both when it is written and when it is
 * read back. RankTarget does not touch the XML and only expands %h, %r and %%.
 */
#include "document/RankHosts.h"

#include "document/WorkerCount.h"
#include "document/XmlCount.h"
#include "platform/storage/ContextCapture.h"
#include "xml/Xml.h"

#include <cstring>

namespace {

// Read from other machines: kept as data, control characters blanked and
// the length capped, like every text of a run's context.
bool AddSafeText(XmlNode* pParent, const char* pszName, const std::string& strText)
{
    std::string strSafe = ContextText(strText);
    return XmlAddValue(pParent, pszName, strSafe.data(), 1) != nullptr;
}

// Stops at the first child that cannot be added and reports false, so AddRankHosts stops as well.
bool AddRankHost(XmlNode* pHosts, const RankHost& host)
{
    XmlNode* pHost = XmlAddElement(pHosts, "host");
    if (!pHost || !XmlAddUInt(pHost, "rank", static_cast<uint32_t>(host.nRank)) ||
        !AddSafeText(pHost, "name", host.strHost) || !AddSafeText(pHost, "target", host.strTarget))
        return false;
    for (const std::string& strLine : host.contextLines)
        if (!AddSafeText(pHost, "context", strLine))
            return false;
    return true;
}

std::string TextOf(XmlNode* pNode)
{
    const char* psz = XmlGetValue(pNode);
    return psz ? ContextText(psz) : std::string();
}

}

bool AddRankHosts(XmlNode* pMain, const std::vector<RankHost>& hosts)
{
    if (hosts.empty())
        return true;
    XmlNode* pHosts = XmlAddElement(pMain, "hosts");
    if (!pHosts)
        return false;
    for (const RankHost& host : hosts)
        if (!AddRankHost(pHosts, host))
            return false;
    return true;
}

std::vector<RankHost> ReadRankHosts(XmlNode* pMain)
{
    std::vector<RankHost> hosts;
    XmlNode* pHosts = XmlFindChild(pMain, "hosts");
    if (!pHosts || XmlGetType(pHosts) != XML_ELEMENT)
        return hosts;
    // Reading stops once MAX_RANKS hosts are kept, so a damaged file with many entries cannot grow
    // the list past that. Children that are not <host>, or whose rank ReadCount rejects, are
    // skipped and not counted.
    for (XmlNode* pHost = XmlFirstChild(pHosts); pHost && hosts.size() < MAX_RANKS; pHost = XmlNextSibling(pHost)) {
        const char* pszName = XmlGetName(pHost);
        uint64_t nRank = 0;
        if (!pszName || std::strcmp(pszName, "host") != 0 || !ReadCount(XmlFindChild(pHost, "rank"), MAX_RANKS, nRank))
            continue;
        RankHost host;
        host.nRank = static_cast<int32_t>(nRank);
        host.strHost = TextOf(XmlFindChild(pHost, "name"));
        host.strTarget = TextOf(XmlFindChild(pHost, "target"));
        // A host with no readable name is dropped even when its rank is valid.
        if (host.strHost.empty())
            continue;
        // Every <context> child is kept in file order; any other child of <host> is ignored.
        for (XmlNode* p = XmlFirstChild(pHost); p; p = XmlNextSibling(p))
            if (const char* pszChild = XmlGetName(p); pszChild && std::strcmp(pszChild, "context") == 0)
                host.contextLines.push_back(TextOf(p));
        hosts.push_back(std::move(host));
    }
    return hosts;
}

std::string RankTarget(const std::string& strDrive, const std::string& strHost, int32_t nRank)
{
    std::string strTarget;
    for (size_t i = 0; i < strDrive.size(); ++i) {
        // A '%' that is the last character has nothing to replace and is copied as is. Example:
        // drive "/scratch/%h/r%r", host "n1", rank 3 gives "/scratch/n1/r3", and "100%" stays
        // "100%".
        if (strDrive[i] != '%' || i + 1 >= strDrive.size()) {
            strTarget += strDrive[i];
            continue;
        }
        const char c = strDrive[++i];
        if (c == 'h')
            strTarget += strHost;
        else if (c == 'r')
            strTarget += std::to_string(nRank);
        else if (c == '%')
            strTarget += '%';
        else
            strTarget.append({'%', c});   // not ours: left as written
    }
    return strTarget;
}
