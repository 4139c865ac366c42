#pragma once

#include <cstddef>
#include <cstdint>

// The fuzzers' bodies, one per fuzz/Fuzz*.cpp and named after it. Each feeds
// the bytes to one reader and returns false when something the reader
// promises does not hold. The libFuzzer entry aborts on false so the input is
// kept as a finding; the corpus replay test expects true for every seed.
bool FuzzArchive(const uint8_t* pData, size_t nSize);
bool FuzzResultXml(const uint8_t* pData, size_t nSize);
bool FuzzXmlParser(const uint8_t* pData, size_t nSize);

struct FuzzTarget
{
    const char* pszName;   // also the folder of its seeds under tests/fuzz-corpus
    bool (*pfnRun)(const uint8_t* pData, size_t nSize);
};

inline constexpr FuzzTarget FUZZ_TARGETS[] = {
    {"FuzzArchive", FuzzArchive},
    {"FuzzResultXml", FuzzResultXml},
    {"FuzzXmlParser", FuzzXmlParser},
};
