/*
 * Merges, reads percentiles from and flattens a latency histogram in nanoseconds: the first
 * 2*SUB_BUCKETS buckets are one nanosecond wide, and each later group of SUB_BUCKETS buckets is
 * twice as wide as the one before. PercentileNs walks the counts cumulatively, and GetSumFields
 * and SetSumFields carry the counts, total and sum as BUCKETS+2 words.
 */
#include "engine/LatencyHistogram.h"

#include <algorithm>
#include <cmath>

void CLatencyHistogram::Merge(const CLatencyHistogram& other)
{
    for (uint32_t i = 0; i < BUCKETS; ++i)
        m_aCounts[i] += other.m_aCounts[i];
    m_nCount += other.m_nCount;
    m_nSumNs += other.m_nSumNs;
    m_nMaxNs = std::max(m_nMaxNs, other.m_nMaxNs);
    m_nMinNs = std::min(m_nMinNs, other.m_nMinNs);
}

uint64_t CLatencyHistogram::LowestOf(uint32_t nBucket)
{
    if (nBucket < 2 * SUB_BUCKETS)
        return nBucket;
    const uint32_t nShift = nBucket / SUB_BUCKETS - 1;
    // For example, bucket 2*SUB_BUCKETS+3 gives a shift of 1, a lowest value of (3+SUB_BUCKETS)*2
    // and, from WidthOf, a width of 2.
    return static_cast<uint64_t>(nBucket % SUB_BUCKETS + SUB_BUCKETS) << nShift;
}

uint64_t CLatencyHistogram::WidthOf(uint32_t nBucket)
{
    return nBucket < 2 * SUB_BUCKETS ? 1 : uint64_t{1} << (nBucket / SUB_BUCKETS - 1);
}

uint64_t CLatencyHistogram::PercentileNs(double fShare) const
{
    if (m_nCount == 0)
        return 0;
    fShare = std::clamp(fShare, 0.0, 1.0);
    // The rank of the request at that share, counted from 1.
    const auto nRank = std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(fShare * static_cast<double>(m_nCount))));
    uint64_t nSeen = 0;
    for (uint32_t i = 0; i < BUCKETS; ++i) {
        nSeen += m_aCounts[i];
        if (nSeen >= nRank) {
            // Reports the bucket's middle, rounded down, clamped to the smallest and largest
            // latencies actually seen.
            const uint64_t nMiddle = LowestOf(i) + (WidthOf(i) - 1) / 2;
            return std::clamp(nMiddle, MinNs(), m_nMaxNs);
        }
    }
    return m_nMaxNs;
}

void CLatencyHistogram::GetSumFields(uint64_t* pFields) const
{
    for (uint32_t i = 0; i < BUCKETS; ++i)
        pFields[i] = m_aCounts[i];
    pFields[BUCKETS] = m_nCount;
    pFields[BUCKETS + 1] = m_nSumNs;
}

void CLatencyHistogram::SetSumFields(const uint64_t* pFields)
{
    for (uint32_t i = 0; i < BUCKETS; ++i)
        m_aCounts[i] = pFields[i];
    m_nCount = pFields[BUCKETS];
    m_nSumNs = pFields[BUCKETS + 1];
}
