#pragma once

#include <cstdint>

// A shuffled order of the blocks 0..N-1 that needs no memory per block (a
// test file of a terabyte in 4 KiB blocks has 2^28 of them): the place i of
// the order is mapped through a four-round Feistel network on the smallest
// power of two that holds N, and a value N or above is mapped again until it
// falls below N ("cycle walking"), which keeps the map one to one on 0..N-1.
// The same key gives the same order on every machine.
class CBlockOrder
{
public:
    void Reset(uint64_t nBlocks, uint64_t nKey)
    {
        m_nBlocks = nBlocks;
        unsigned nBits = 1;
        while (nBits < 63 && (uint64_t{1} << nBits) < nBlocks)
            ++nBits;
        m_nLowBits = nBits / 2;
        m_nHighBits = nBits - m_nLowBits;
        for (uint64_t& nRoundKey : m_aKeys) {
            nKey += 0x9E3779B97F4A7C15ull;
            nRoundKey = Mix(nKey);
        }
    }

    // The block at place i (i below N).
    uint64_t At(uint64_t i) const
    {
        uint64_t n = Permute(i);
        while (n >= m_nBlocks)
            n = Permute(n);
        return n;
    }

private:
    // splitmix64's finaliser: every bit of the input moves every bit out.
    static uint64_t Mix(uint64_t n)
    {
        n = (n ^ (n >> 30)) * 0xBF58476D1CE4E5B9ull;
        n = (n ^ (n >> 27)) * 0x94D049BB133111EBull;
        return n ^ (n >> 31);
    }
    static uint64_t Mask(unsigned nBits) { return (uint64_t{1} << nBits) - 1; }

    // One to one on 0..2^(high + low)-1. The halves trade places each
    // round; an even number of rounds leaves them at their widths.
    uint64_t Permute(uint64_t n) const
    {
        unsigned nLeftBits = m_nHighBits;
        unsigned nRightBits = m_nLowBits;
        uint64_t nLeft = n >> nRightBits;
        uint64_t nRight = n & Mask(nRightBits);
        for (const uint64_t nRoundKey : m_aKeys) {
            const uint64_t nNewRight = (nLeft ^ Mix(nRight ^ nRoundKey)) & Mask(nLeftBits);
            nLeft = nRight;
            nRight = nNewRight;
            const unsigned nBits = nLeftBits;
            nLeftBits = nRightBits;
            nRightBits = nBits;
        }
        return (nLeft << nRightBits) | nRight;
    }

    uint64_t m_nBlocks = 0;
    unsigned m_nHighBits = 1;
    unsigned m_nLowBits = 0;
    uint64_t m_aKeys[4] = {};
};
