#pragma once

#include <algorithm>
#include <cstdint>

// Which requests a queue times. A clock reading costs about 20 ns; a
// request from the page cache takes a few hundred, so timing each of those
// would cost a tenth of the rate. Requests are therefore all timed while
// they take SLOW_NS or more (the clock's share then stays under 0.5 %), and
// below that one in about SLOW_NS / latency, at most one in MAX_EVERY, so
// the clock never costs more than about 0.5 % of the rate. (At 4 us and one
// in 64, 512 B writes from the page cache measured 1-5 % slower timed.) Which ones is
// drawn at random around that mean, so that a pattern in the requests (a
// new page every eighth) is not sampled at the same place each time. Every
// request is still counted by its owner; the percentiles are those of the
// requests timed, a known and large share of them.
class CIoSampling
{
public:
    static constexpr uint64_t SLOW_NS = 8000;
    static constexpr uint32_t MAX_EVERY = 128;

    // Whether the next request is timed.
    bool TimeNext()
    {
        if (m_nSkip == 0) {
            m_nSkip = NextSkip();
            return true;
        }
        --m_nSkip;
        return false;
    }
    // A timed request took nNs.
    void Took(uint64_t nNs)
    {
        // Smoothed over the last eight or so: a slow spell is timed whole
        // from its first requests on.
        m_nEstimateNs = m_nEstimateNs == 0 ? nNs : m_nEstimateNs - m_nEstimateNs / 8 + nNs / 8;
        if (nNs >= SLOW_NS || m_nEstimateNs >= SLOW_NS) {
            m_nEvery = 1;
            m_nSkip = 0;
            return;
        }
        uint32_t nEvery = 1;
        while (nEvery < MAX_EVERY && nEvery * std::max<uint64_t>(m_nEstimateNs, 1) < SLOW_NS)
            nEvery *= 2;
        m_nEvery = nEvery;
    }
    uint32_t Every() const { return m_nEvery; }
    void Reset() { *this = CIoSampling{}; }

private:
    // Untimed requests before the next timed one: 0 .. 2 x (every - 1),
    // every - 1 on average.
    uint32_t NextSkip()
    {
        if (m_nEvery <= 1)
            return 0;
        // xorshift64: cheap, and good enough to scatter the choice.
        m_nRandom ^= m_nRandom << 13;
        m_nRandom ^= m_nRandom >> 7;
        m_nRandom ^= m_nRandom << 17;
        return static_cast<uint32_t>(m_nRandom % (2 * m_nEvery - 1));
    }

    uint64_t m_nEstimateNs = 0;
    uint32_t m_nEvery = 1;
    uint32_t m_nSkip = 0;
    uint64_t m_nRandom = 0x9E3779B97F4A7C15ull;
};
