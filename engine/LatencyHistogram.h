#pragma once

#include <array>
#include <cstdint>

// Request latencies in nanoseconds, counted in log-linear buckets: one per
// nanosecond below 256 ns, then 128 per power of two, so that no bucket is
// wider than 1/128 (0.8 %) of the values it holds, up to 2^38 ns (4.6
// minutes; longer ones count in the last bucket, and the maximum is kept
// exactly). Fixed in size, so recording never allocates, and two histograms
// merge by adding their buckets (workers, hosts).
class CLatencyHistogram
{
public:
    static constexpr uint32_t SUB_BUCKETS = 128;   // per power of two
    static constexpr uint32_t MAX_SHIFT = 30;      // the widest bucket: 2^30 ns
    static constexpr uint32_t BUCKETS = SUB_BUCKETS * (MAX_SHIFT + 2);

    void Record(uint64_t nNs)
    {
        ++m_aCounts[BucketOf(nNs)];
        ++m_nCount;
        m_nSumNs += nNs;
        if (nNs > m_nMaxNs)
            m_nMaxNs = nNs;
        if (nNs < m_nMinNs)
            m_nMinNs = nNs;
    }
    void Merge(const CLatencyHistogram& other);
    void Clear() { *this = CLatencyHistogram{}; }

    uint64_t Count() const { return m_nCount; }
    uint64_t SumNs() const { return m_nSumNs; }
    uint64_t MaxNs() const { return m_nMaxNs; }
    uint64_t MinNs() const { return m_nCount ? m_nMinNs : 0; }
    // 0 without requests.
    uint64_t MeanNs() const { return m_nCount ? m_nSumNs / m_nCount : 0; }
    // The latency that the given share of requests (0..1) did not exceed,
    // to within its bucket (the middle of it, kept between the least and the
    // greatest value recorded); 0 without requests.
    uint64_t PercentileNs(double fShare) const;
    uint64_t CountIn(uint32_t nBucket) const { return nBucket < BUCKETS ? m_aCounts[nBucket] : 0; }

    static uint32_t BucketOf(uint64_t nNs)
    {
        if (nNs < 2 * SUB_BUCKETS)
            return static_cast<uint32_t>(nNs);
        // The highest bit tells the power of two; the 7 bits below it, the
        // bucket within it.
        const auto nShift = static_cast<uint32_t>(63 - __builtin_clzll(nNs)) - 7;
        if (nShift > MAX_SHIFT)
            return BUCKETS - 1;
        return nShift * SUB_BUCKETS + static_cast<uint32_t>(nNs >> nShift);
    }
    // The least value a bucket holds, and how many values it holds.
    static uint64_t LowestOf(uint32_t nBucket);

    // The numbers that add up when histograms of several processes merge
    // (the buckets, the count and the sum), and the extremes, which do not:
    // for a reduction between processes.
    static constexpr uint32_t SUM_FIELDS = BUCKETS + 2;
    void GetSumFields(uint64_t* pFields) const;
    void SetSumFields(const uint64_t* pFields);
    // 0 and UINT64_MAX: none recorded.
    uint64_t RawMinNs() const { return m_nMinNs; }
    void SetExtremes(uint64_t nMinNs, uint64_t nMaxNs)
    {
        m_nMinNs = nMinNs;
        m_nMaxNs = nMaxNs;
    }
    static uint64_t WidthOf(uint32_t nBucket);

private:
    std::array<uint64_t, BUCKETS> m_aCounts{};
    uint64_t m_nCount = 0;
    uint64_t m_nSumNs = 0;
    uint64_t m_nMaxNs = 0;
    uint64_t m_nMinNs = UINT64_MAX;
};
