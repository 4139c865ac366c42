#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XmlNode;

// Where each process of a run measured across processes (the ranks of an
// MPI job) ran: its rank, its host, its target after %h and %r were
// replaced, and what was tested there, in the printed context's lines.
struct RankHost
{
    int32_t nRank = 0;
    std::string strHost;
    std::string strTarget;
    std::vector<std::string> contextLines;

    bool operator==(const RankHost&) const = default;
};

// <hosts> after the described elements, one <host> per rank; nothing for a
// run of one process.
bool AddRankHosts(XmlNode* pMain, const std::vector<RankHost>& hosts);
// What the file says; a host without a rank or name is dropped.
std::vector<RankHost> ReadRankHosts(XmlNode* pMain);

// A drive with "%h" replaced by the host's name and "%r" by the rank, so
// that the ranks of one job test folders of their own ("%%" is one "%").
std::string RankTarget(const std::string& strDrive, const std::string& strHost, int32_t nRank);
