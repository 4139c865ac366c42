#pragma once

#include <cstdint>

// Where the requests of a phase go. Sequential: each pass runs from offset 0
// through the file in steps of the request size; the last request of a pass
// may reach past the file's end. The phase asks for passes until its time is
// up, so a pass is the unit the generator counts in.
class COffsetGenerator
{
public:
    COffsetGenerator(uint64_t nFileSize, uint32_t nRequestSize) : m_nFileSize(nFileSize), m_nRequestSize(nRequestSize)
    {
    }

    // Back to the start of the file.
    void StartPass() { m_nNext = 0; }
    // The next request's offset; false once the pass has covered the file
    // (at once for an empty file or requests of no size).
    bool Next(uint64_t& nOffset)
    {
        if (m_nNext >= m_nFileSize || m_nRequestSize == 0)
            return false;
        nOffset = m_nNext;
        m_nNext += m_nRequestSize;
        return true;
    }

private:
    uint64_t m_nFileSize;
    uint32_t m_nRequestSize;
    uint64_t m_nNext = 0;
};
