/*
 * Carries each phase's decisions and results between the ranks of an MPI communicator, so that
 * every rank ends a phase with the same combined figures. Every method but the constructor runs
 * MPI collectives, so all ranks must make the same calls in the same order. Variable-length data
 * goes in two steps: counts through MPI_Allgather, then the data through MPI_Allgatherv at offsets
 * from Offsets. Counters are summed in place, and extremes are reduced with MPI_MAX or MPI_MIN.
 */
#include "cluster/MpiPhaseGroup.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>

namespace {

constexpr char LINE_BREAK = '\n';

// Where each rank's part starts in what all of them gather, and the whole length.
int Offsets(const std::vector<int>& counts, std::vector<int>& offsets)
{
    offsets.resize(counts.size());
    int nTotal = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        offsets[i] = nTotal;
        nTotal += counts[i];
    }
    return nTotal;
}

// A trailing line break adds no empty line, but a blank line in the middle stays, and an empty
// text gives no lines.
std::vector<std::string> SplitLines(const std::string& strText)
{
    std::vector<std::string> lines;
    size_t nFrom = 0;
    while (nFrom < strText.size()) {
        const size_t nEnd = std::min(strText.find(LINE_BREAK, nFrom), strText.size());
        lines.push_back(strText.substr(nFrom, nEnd - nFrom));
        nFrom = nEnd + 1;
    }
    return lines;
}

}

std::string ThisHostName()
{
    // The buffer is one byte longer than the size passed and starts zeroed, so the name stays
    // terminated even if gethostname truncates it.
    char szHost[HOST_NAME_MAX + 1] = {};
    if (gethostname(szHost, sizeof szHost - 1) != 0)
        return "unknown host";
    return szHost;
}

CMpiPhaseGroup::CMpiPhaseGroup(MPI_Comm comm, std::string strHost) : m_comm(comm), m_strHost(std::move(strHost))
{
    MPI_Comm_rank(m_comm, &m_nRank);
    MPI_Comm_size(m_comm, &m_nSize);
}

// Bitwise OR over all ranks, with the same result on each: flags 0, 1 and 4 give 5 everywhere.
uint32_t CMpiPhaseGroup::AnyOf(uint32_t nBits)
{
    uint32_t nAll = 0;
    MPI_Allreduce(&nBits, &nAll, 1, MPI_UINT32_T, MPI_BOR, m_comm);
    return nAll;
}

std::string CMpiPhaseGroup::Failures(bool bFailed, const std::string& strText)
{
    // Only a failed rank contributes text, but every rank still joins AllTexts. The result joins
    // the nonempty texts with spaces, in rank order, on every rank.
    const std::string strMine =
        bFailed ? "Rank " + std::to_string(m_nRank) + " on " + m_strHost + ": " + strText : std::string();
    std::string strAll;
    for (const std::string& strOne : AllTexts(strMine))
        if (!strOne.empty())
            strAll += (strAll.empty() ? "" : " ") + strOne;
    return strAll;
}

void CMpiPhaseGroup::Barrier()
{
    MPI_Barrier(m_comm);
}

std::vector<std::string> CMpiPhaseGroup::AllTexts(const std::string& strText)
{
    // Each length is clipped to INT_MAX / 2 / size, so the gathered int total stays bounded even
    // when every rank sends its maximum. A longer text is cut at that length.
    const int nLength = static_cast<int>(std::min<size_t>(strText.size(), INT_MAX / 2 / static_cast<size_t>(m_nSize)));
    std::vector<int> lengths(static_cast<size_t>(m_nSize));
    MPI_Allgather(&nLength, 1, MPI_INT, lengths.data(), 1, MPI_INT, m_comm);
    std::vector<int> offsets;
    const int nTotal = Offsets(lengths, offsets);
    std::string strAll(static_cast<size_t>(nTotal), '\0');
    MPI_Allgatherv(strText.data(), nLength, MPI_CHAR, strAll.data(), lengths.data(), offsets.data(), MPI_CHAR, m_comm);
    std::vector<std::string> texts;
    for (size_t i = 0; i < lengths.size(); ++i)
        texts.push_back(strAll.substr(static_cast<size_t>(offsets[i]), static_cast<size_t>(lengths[i])));
    return texts;
}

std::vector<uint64_t> CMpiPhaseGroup::AllNumbers(const std::vector<uint64_t>& mine)
{
    const int nCount = static_cast<int>(mine.size());
    std::vector<int> counts(static_cast<size_t>(m_nSize));
    MPI_Allgather(&nCount, 1, MPI_INT, counts.data(), 1, MPI_INT, m_comm);
    std::vector<int> offsets;
    const int nTotal = Offsets(counts, offsets);
    std::vector<uint64_t> all(static_cast<size_t>(nTotal));
    MPI_Allgatherv(mine.data(), nCount, MPI_UINT64_T, all.data(), counts.data(), offsets.data(), MPI_UINT64_T,
                   m_comm);
    return all;
}

void CMpiPhaseGroup::CombineHistogram(CLatencyHistogram& histogram)
{
    std::vector<uint64_t> fields(CLatencyHistogram::SUM_FIELDS);
    histogram.GetSumFields(fields.data());
    // Additive fields are summed element-wise. The extremes cannot be summed, so the largest
    // maximum and the smallest minimum are reduced separately.
    MPI_Allreduce(MPI_IN_PLACE, fields.data(), static_cast<int>(fields.size()), MPI_UINT64_T, MPI_SUM, m_comm);
    histogram.SetSumFields(fields.data());
    uint64_t nMax = histogram.MaxNs();
    uint64_t nMin = histogram.RawMinNs();
    MPI_Allreduce(MPI_IN_PLACE, &nMax, 1, MPI_UINT64_T, MPI_MAX, m_comm);
    MPI_Allreduce(MPI_IN_PLACE, &nMin, 1, MPI_UINT64_T, MPI_MIN, m_comm);
    histogram.SetExtremes(nMin, nMax);
}

void CMpiPhaseGroup::CombineIntervals(std::vector<PhaseInterval>& intervals)
{
    // Each rank's course ends where its phase did: all are as long as the longest.
    uint64_t nLength = intervals.size();
    // Each rank resizes to the longest course before the reductions, so all ranks pass buffers of
    // equal length. The added intervals are the ones resize default-constructs.
    MPI_Allreduce(MPI_IN_PLACE, &nLength, 1, MPI_UINT64_T, MPI_MAX, m_comm);
    intervals.resize(nLength);
    // Interval i's bytes, count, timed and latency sum sit at 4i to 4i+3. The latency maximum gets
    // its own buffer for MPI_MAX.
    std::vector<uint64_t> sums(4 * nLength);
    std::vector<uint64_t> maxima(nLength);
    for (size_t i = 0; i < nLength; ++i) {
        sums[4 * i] = intervals[i].nBytes;
        sums[4 * i + 1] = intervals[i].nCount;
        sums[4 * i + 2] = intervals[i].nTimed;
        sums[4 * i + 3] = intervals[i].nLatencySumNs;
        maxima[i] = intervals[i].nLatencyMaxNs;
    }
    MPI_Allreduce(MPI_IN_PLACE, sums.data(), static_cast<int>(sums.size()), MPI_UINT64_T, MPI_SUM, m_comm);
    MPI_Allreduce(MPI_IN_PLACE, maxima.data(), static_cast<int>(maxima.size()), MPI_UINT64_T, MPI_MAX, m_comm);
    for (size_t i = 0; i < nLength; ++i) {
        intervals[i].nBytes = sums[4 * i];
        intervals[i].nCount = static_cast<uint32_t>(std::min<uint64_t>(sums[4 * i + 1], UINT32_MAX));
        intervals[i].nTimed = static_cast<uint32_t>(std::min<uint64_t>(sums[4 * i + 2], UINT32_MAX));
        intervals[i].nLatencySumNs = sums[4 * i + 3];
        intervals[i].nLatencyMaxNs = maxima[i];
    }
}

void CMpiPhaseGroup::CombineCheck(DataCheck& check)
{
    // Counted everywhere alike (every rank verifies or none); the first
    // error is the lowest rank's.
    const std::vector<uint64_t> all = AllNumbers({static_cast<uint64_t>(check.nErrors), check.nFirstOffset});
    if (!check.IsChecked())
        return;
    DataCheck combined{0, 0};
    // Pairs of error count and first offset, one per rank in rank order. The offset kept is the
    // lowest erring rank's: errors 0, 3, 2 with offsets 0, 100, 50 give 5 errors at offset 100.
    for (size_t i = 0; i + 1 < all.size(); i += 2) {
        const auto nErrors = static_cast<int64_t>(all[i]);
        if (nErrors <= 0)
            continue;
        if (combined.nErrors == 0)
            combined.nFirstOffset = all[i + 1];
        combined.nErrors += nErrors;
    }
    check = combined;
}

void CMpiPhaseGroup::CombineDevices(PhaseShare& share)
{
    // Ranks on one host testing one disk each see all of that disk's
    // bytes: the devices of each host are counted once.
    const std::vector<std::string> keys = AllTexts(m_strHost + LINE_BREAK + share.strDevices);
    const std::vector<uint64_t> bytes = AllNumbers({static_cast<uint64_t>(share.nDeviceBytes)});
    std::map<std::string, uint64_t> byDevices;
    int64_t nTotal = 0;
    for (size_t i = 0; i < keys.size() && i < bytes.size(); ++i) {
        const auto nBytes = static_cast<int64_t>(bytes[i]);
        // A key ends in the line break when that rank's device list is empty. The gathered data is
        // the same on every rank, so every rank arrives at -1.
        if (nBytes < 0 || keys[i].back() == LINE_BREAK) {
            nTotal = -1;   // a rank whose devices could not be read: no share
            break;
        }
        byDevices[keys[i]] = std::max<uint64_t>(byDevices[keys[i]], static_cast<uint64_t>(nBytes));
    }
    if (nTotal == 0)
        for (const auto& [strKey, nBytes] : byDevices)
            nTotal += static_cast<int64_t>(nBytes);
    share.nDeviceBytes = nTotal;
}

void CMpiPhaseGroup::Combine(PhaseShare& share)
{
    // Each rank's own bytes and elapsed time are gathered before the sums overwrite share.nBytes.
    const std::vector<uint64_t> ranks = AllNumbers({share.nBytes, static_cast<uint64_t>(share.nElapsedMs)});
    share.ranks.clear();
    for (size_t i = 0; i + 1 < ranks.size(); i += 2)
        share.ranks.push_back({ranks[i], ranks[i + 1]});
    uint64_t aSums[2] = {share.nBytes, share.nCount};
    MPI_Allreduce(MPI_IN_PLACE, aSums, 2, MPI_UINT64_T, MPI_SUM, m_comm);
    share.nBytes = aSums[0];
    share.nCount = aSums[1];
    // The largest elapsed time of any rank is kept, so the aggregate is all bytes over the slowest
    // rank's time.
    int64_t aMaxima[3] = {share.nElapsedMs, share.nLongestGapNs, share.nCpuPercent};
    MPI_Allreduce(MPI_IN_PLACE, aMaxima, 3, MPI_INT64_T, MPI_MAX, m_comm);
    share.nElapsedMs = aMaxima[0];
    share.nLongestGapNs = aMaxima[1];
    share.nCpuPercent = static_cast<int32_t>(aMaxima[2]);
    // The histogram and interval combines are collectives, so these pointers must be set or unset
    // alike on every rank.
    if (share.pHistogram)
        CombineHistogram(*share.pHistogram);
    if (share.pIntervals)
        CombineIntervals(*share.pIntervals);
    CombineCheck(share.check);
    share.workerRates = AllNumbers(share.workerRates);
    CombineDevices(share);
}

std::vector<RankHost> CMpiPhaseGroup::GatherHosts(const RankHost& mine)
{
    std::string strContext;
    for (const std::string& strLine : mine.contextLines)
        strContext += strLine + LINE_BREAK;
    const std::vector<std::string> hosts = AllTexts(mine.strHost);
    const std::vector<std::string> targets = AllTexts(mine.strTarget);
    const std::vector<std::string> contexts = AllTexts(strContext);
    std::vector<RankHost> all;
    // Only the first rank builds the list, but the three AllTexts calls above have already run on
    // every rank, as the collectives require.
    if (m_nRank != 0)
        return all;
    for (size_t i = 0; i < hosts.size(); ++i)
        all.push_back({static_cast<int32_t>(i), hosts[i], targets[i], SplitLines(contexts[i])});
    return all;
}
