#pragma once

#include "document/AccessOrder.h"
#include "engine/BlockOrder.h"

#include <cstdint>

// Where the requests of a phase go. Sequential: each pass runs from offset 0
// through the file in steps of the request size; the last request of a pass
// may reach past the file's end. Random: each pass visits every whole block
// of the request size within the file once, in an order shuffled afresh for
// each pass from the seed, so that a run with the same seed repeats its
// requests exactly, and a read phase visits the blocks in the order its write
// phase wrote them (the n-th read of a phase lands where the n-th write did).
// A file smaller than one request has one block, at 0. The phase asks for
// passes until its time is up, so a pass is the unit the generator counts in.
class COffsetGenerator
{
public:
    COffsetGenerator(uint64_t nFileSize, uint32_t nRequestSize, AccessOrder order = AccessOrder::Sequential,
                     uint32_t nSeed = 0)
        : m_nFileSize(nFileSize), m_nRequestSize(nRequestSize), m_order(order), m_nSeed(nSeed)
    {
        if (m_nRequestSize != 0 && m_nFileSize != 0) {
            m_nBlocks = m_nFileSize / m_nRequestSize;
            if (m_nBlocks == 0)
                m_nBlocks = 1;
        }
    }

    // Back to the start of the file, or to a new order of its blocks.
    void StartPass()
    {
        m_nNext = 0;
        // Seed and pass apart, so that no seed's pass is another seed's.
        if (m_order == AccessOrder::Random)
            m_blocks.Reset(m_nBlocks, (m_nSeed << 32) ^ m_nPass++);
    }
    // The next request's offset; false once the pass has covered the file
    // (at once for an empty file or requests of no size).
    bool Next(uint64_t& nOffset)
    {
        if (m_order == AccessOrder::Random) {
            if (m_nNext >= m_nBlocks)
                return false;
            nOffset = m_blocks.At(m_nNext++) * m_nRequestSize;
            return true;
        }
        if (m_nNext >= m_nFileSize || m_nRequestSize == 0)
            return false;
        nOffset = m_nNext;
        m_nNext += m_nRequestSize;
        return true;
    }

private:
    uint64_t m_nFileSize;
    uint32_t m_nRequestSize;
    AccessOrder m_order;
    uint64_t m_nSeed;
    uint64_t m_nBlocks = 0;
    uint64_t m_nPass = 0;
    uint64_t m_nNext = 0;   // an offset (sequential) or a block's place in the pass (random)
    CBlockOrder m_blocks;
};
