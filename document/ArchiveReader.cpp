/*
 * Reads little-endian integers and length-prefixed strings from either a memory buffer or an open
 * file descriptor, checking each request against the declared size before it touches data. File
 * reads go through a block buffer that is refilled with read() and retried on EINTR. The first
 * failure is kept in m_error, and every later read then refuses, so callers can chain reads and
 * look at Error() once. Strings come out as UTF-8: 16-bit ones are converted from UTF-16LE, and
 * 8-bit ones are kept if they are already valid UTF-8 or else decoded as Windows-1252.
 */
#include "document/ArchiveReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

// A null buffer gets size zero, so every read fails with EndOfFile instead of touching it.
CArchiveReader::CArchiveReader(const void* pData, size_t nSize, std::string strPathName)
    : m_pData(static_cast<const uint8_t*>(pData)), m_nSize(pData ? nSize : 0), m_strPathName(std::move(strPathName))
{
}

// nSize is taken as the file's size and bounds all reads; a file that shrinks is caught only when
// read returns zero.
CArchiveReader::CArchiveReader(int fd, uint64_t nSize, std::string strPathName)
    : m_fd(fd), m_nSize(nSize), m_strPathName(std::move(strPathName))
{
}

bool CArchiveReader::Fail(ArchiveError error)
{
    // Only the first error is kept, so a later EndOfFile cannot hide an earlier Generic failure.
    if (m_error == ArchiveError::None)
        m_error = error;
    return false;
}

bool CArchiveReader::ReadBytes(void* pBuffer, size_t nBytes)
{
    if (m_error != ArchiveError::None)
        return false;
    // The size check comes first, so a read past the declared end consumes nothing.
    if (nBytes > Remaining())
        return Fail(ArchiveError::EndOfFile);
    auto* pOut = static_cast<uint8_t*>(pBuffer);
    if (m_pData) {
        if (nBytes)
            std::memcpy(pOut, m_pData + m_nPos, nBytes);
        m_nPos += nBytes;
        return true;
    }
    // File mode copies from the buffered block and refills it once it is used up. For example, a
    // 6-byte read with 4 bytes left in the block takes those 4, reloads, then takes 2.
    while (nBytes > 0) {
        if (m_nBlockPos == m_block.size()) {
            m_block.resize(BLOCK_SIZE);
            ssize_t nRead;
            do
                nRead = ::read(m_fd, m_block.data(), m_block.size());
            while (nRead < 0 && errno == EINTR);
            if (nRead < 0) {
                m_block.clear();
                return Fail(ArchiveError::Generic);
            }
            m_block.resize(static_cast<size_t>(nRead));
            m_nBlockPos = 0;
            if (nRead == 0)   // the file shrank under us
                return Fail(ArchiveError::EndOfFile);
        }
        const size_t nTake = std::min(nBytes, m_block.size() - m_nBlockPos);
        // A null pBuffer discards the bytes, which is how Skip moves through a file.
        if (pOut) {
            std::memcpy(pOut, m_block.data() + m_nBlockPos, nTake);
            pOut += nTake;
        }
        m_nBlockPos += nTake;
        m_nPos += nTake;
        nBytes -= nTake;
    }
    return true;
}

bool CArchiveReader::ReadByte(uint8_t& nValue)
{
    uint8_t b;
    if (!ReadBytes(&b, 1))
        return false;
    nValue = b;
    return true;
}

bool CArchiveReader::ReadWord(uint16_t& nValue)
{
    uint8_t b[2];
    if (!ReadBytes(b, sizeof b))
        return false;
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    nValue = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool CArchiveReader::ReadDword(uint32_t& nValue)
{
    uint8_t b[4];
    if (!ReadBytes(b, sizeof b))
        return false;
    nValue = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return true;
}

bool CArchiveReader::ReadInt32(int32_t& nValue)
{
    uint32_t n;
    if (!ReadDword(n))
        return false;
    nValue = static_cast<int32_t>(n);
    return true;
}

bool CArchiveReader::ReadQword(uint64_t& nValue)
{
    uint32_t nLow, nHigh;
    if (!ReadDword(nLow) || !ReadDword(nHigh))
        return false;
    // The low dword comes first in the stream.
    nValue = uint64_t{nHigh} << 32 | nLow;
    return true;
}

bool CArchiveReader::Skip(uint64_t nBytes)
{
    if (m_error != ArchiveError::None)
        return false;
    if (nBytes > Remaining())
        return Fail(ArchiveError::EndOfFile);
    // A buffer skips by moving the position, but a file must read through the bytes because it is
    // consumed in blocks.
    if (m_pData) {
        m_nPos += nBytes;
        return true;
    }
    return ReadBytes(nullptr, static_cast<size_t>(nBytes));
}

// The length prefix grows in steps: a byte, then a word after 0xFF, a dword
// after 0xFFFF, a qword after 0xFFFFFFFF. The pair 0xFF, 0xFFFE marks a
// string of 16-bit characters, and the prefix starts over after it.
bool CArchiveReader::ReadStringLength(uint64_t& nLength, bool& bWide)
{
    bWide = false;
    uint8_t nByte;
    if (!ReadByte(nByte))
        return false;
    if (nByte < 0xFF) {
        nLength = nByte;
        return true;
    }
    uint16_t nWord;
    if (!ReadWord(nWord))
        return false;
    // For example, the bytes FF FE FF 05 give a wide string of 5 units: the byte prefix, the
    // marker word, then a fresh byte prefix.
    if (nWord == 0xFFFE) {
        bWide = true;
        if (!ReadByte(nByte))
            return false;
        if (nByte < 0xFF) {
            nLength = nByte;
            return true;
        }
        if (!ReadWord(nWord))
            return false;
    }
    // For example, the bytes FF 2C 01 give a length of 300, because the first byte is 0xFF and the
    // word 0x012C is below 0xFFFF.
    if (nWord < 0xFFFF) {
        nLength = nWord;
        return true;
    }
    uint32_t nDword;
    if (!ReadDword(nDword))
        return false;
    if (nDword < 0xFFFFFFFF) {
        nLength = nDword;
        return true;
    }
    return ReadQword(nLength);
}

bool CArchiveReader::ReadString(std::string& strValue)
{
    uint64_t nLength;
    bool bWide;
    if (!ReadStringLength(nLength, bWide))
        return false;
    // A length the framework could never have written is a damaged file, not
    // a short one; neither kind gets memory before the check.
    if (nLength > MAX_STRING_LENGTH)
        return Fail(ArchiveError::Generic);
    // Wide lengths count 16-bit units, so the byte count doubles; a length of 5 needs 10 bytes to
    // remain.
    const uint64_t nBytes = bWide ? nLength * 2 : nLength;
    if (nBytes > Remaining())
        return Fail(ArchiveError::EndOfFile);
    std::string raw(static_cast<size_t>(nBytes), '\0');
    if (!ReadBytes(raw.data(), raw.size()))
        return false;
    strValue = bWide ? Utf16LeToUtf8(reinterpret_cast<const uint8_t*>(raw.data()), nLength) : AnsiToUtf8(raw);
    return true;
}

namespace {
// Encodes one code point in one to four bytes; its callers pass at most 0x10FFFF. For example,
// 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones keep their C1 code
// points, as the Windows conversion does.
constexpr uint16_t CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}

std::string Utf16LeToUtf8(const uint8_t* pUnits, size_t nUnits)
{
    std::string out;
    out.reserve(nUnits);
    for (size_t i = 0; i < nUnits; ++i) {
        // Units are little-endian, and a high surrogate joins a following low one: D83D then DE00
        // gives 0x10000 + (0x3D << 10 | 0x200) = 0x1F600, and the low unit is consumed.
        uint32_t cp = pUnits[2 * i] | pUnits[2 * i + 1] << 8;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < nUnits) {
            const uint32_t low = pUnits[2 * i + 2] | pUnits[2 * i + 3] << 8;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp & 0x3FF) << 10 | (low & 0x3FF));
                ++i;
            }
        }
        // An unpaired surrogate, such as a high one at the end or a low one alone, becomes U+FFFD
        // so the output stays valid UTF-8.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

bool IsValidUtf8(const std::string& strText)
{
    const auto* p = reinterpret_cast<const uint8_t*>(strText.data());
    const size_t n = strText.size();
    // Each lead byte sets how many continuation bytes follow and the smallest code point that
    // length may encode, so overlong forms such as C0 80 are rejected.
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i];
        size_t nMore;
        uint32_t cp, nMin;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            nMore = 1, cp = b & 0x1F, nMin = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            nMore = 2, cp = b & 0x0F, nMin = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            nMore = 3, cp = b & 0x07, nMin = 0x10000;
        } else {
            return false;
        }
        // Written as n - i - 1 so the check cannot overflow; the loop's i < n keeps it from
        // wrapping.
        if (nMore > n - i - 1)
            return false;
        for (size_t k = 1; k <= nMore; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        // Code points above 0x10FFFF and encoded surrogates are refused, as well as overlong
        // forms.
        if (cp < nMin || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += nMore + 1;
    }
    return true;
}

std::string AnsiToUtf8(const std::string& strText)
{
    // Text that already decodes as UTF-8 is kept as it is, so an 8-bit string that happens to be
    // valid UTF-8 is not reinterpreted.
    if (IsValidUtf8(strText))
        return strText;
    std::string out;
    out.reserve(strText.size() * 2);
    for (const char c : strText) {
        const auto b = static_cast<uint8_t>(c);
        // Bytes outside 0x80..0x9F keep their own value as the code point, so 0xE9 becomes U+00E9;
        // only that gap goes through the table.
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : b);
    }
    return out;
}
