/*
 * Builds binary archive images for tests one field at a time. Each chainable call appends to a
 * single byte string, and Mark records field boundaries so a test can cut the image short at any
 * of them.
 */
#pragma once

#include "platform/base/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Builds archive bytes field by field, in the framework's encoding.
class ArchiveBytes
{
public:
    ArchiveBytes& Byte(uint8_t b)
    {
        m_bytes.push_back(static_cast<char>(b));
        return *this;
    }
    // Multi-byte values are written low byte first, so Word(0x0403) appends 03 then 04; Dword and
    // Qword split into halves the same way.
    ArchiveBytes& Word(uint16_t w) { return Byte(w & 0xFF).Byte(w >> 8); }
    ArchiveBytes& Dword(uint32_t d) { return Word(d & 0xFFFF).Word(d >> 16); }
    ArchiveBytes& Qword(uint64_t q) { return Dword(static_cast<uint32_t>(q)).Dword(static_cast<uint32_t>(q >> 32)); }
    ArchiveBytes& Raw(const std::string& s)
    {
        m_bytes += s;
        return *this;
    }
    // Each width's all-ones value is reserved as an escape to the next wider field. So 300 becomes
    // FF 2C 01, and 0xFF itself needs the three-byte form FF FF 00.
    ArchiveBytes& Length(uint64_t n)
    {
        if (n < 0xFF)
            return Byte(static_cast<uint8_t>(n));
        Byte(0xFF);
        if (n < 0xFFFF)
            return Word(static_cast<uint16_t>(n));
        Word(0xFFFF);
        if (n < 0xFFFFFFFF)
            return Dword(static_cast<uint32_t>(n));
        return Dword(0xFFFFFFFF).Qword(n);
    }
    ArchiveBytes& Str(const std::string& s) { return Length(s.size()).Raw(s); }
    // UTF-16 little-endian: the marker, then the length in code units.
    ArchiveBytes& WStr(const std::u16string& s)
    {
        // The FF byte followed by FFFE as a length marks the string as UTF-16; the real length,
        // counted in code units, comes after it.
        Byte(0xFF).Word(0xFFFE).Length(s.size());
        for (char16_t c : s)
            Word(static_cast<uint16_t>(c));
        return *this;
    }
    // Marks the end of a field, for truncation tests.
    ArchiveBytes& Mark()
    {
        m_marks.push_back(m_bytes.size());
        return *this;
    }

    const std::string& Bytes() const { return m_bytes; }
    const std::vector<size_t>& Marks() const { return m_marks; }

private:
    std::string m_bytes;
    std::vector<size_t> m_marks;
};
