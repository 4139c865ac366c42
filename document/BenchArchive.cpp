#include "document/ArchiveReader.h"
#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "document/Rates.h"
#include "platform/base/MessageBox.h"
#include "platform/files/ReadOnlyFile.h"
#include "util/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unistd.h>

namespace {
// Option word bits of the archive form.
constexpr uint16_t OPT_DIRECTIO = 0x0001;
constexpr uint16_t OPT_QUEUEDEPTH = 0x0002;
constexpr uint16_t OPT_VERIFY = 0x0004;
constexpr uint16_t OPT_CONTINUOUS = 0x0008;
constexpr uint16_t OPT_CACHED_WRITES = 0x0010;

// The first list covers rows 0..11, the second all 21 rows; two entries a row.
constexpr unsigned FIRST_LIST_MAX = 24;
constexpr unsigned SECOND_LIST_MAX = 2 * NUM_TRANSFER_SIZES;

constexpr int32_t ARCHIVE_VERSION = 300;

ArchiveResult FromReader(const CArchiveReader& ar)
{
    return ar.Error() == ArchiveError::Generic ? ArchiveResult::Failed : ArchiveResult::InvalidFormat;
}

void ApplyOptionWord(CBenchDoc& doc, uint16_t nOptions)
{
    doc.directio = 0;
    doc.verifydata = 0;
    doc.bypasswritecache = 1;
    // The option word is the whole record of the options, so a clear bit
    // means off; keeping the value would carry the previous document's
    // setting into this one.
    doc.continuousio = 0;

    if (nOptions & OPT_DIRECTIO)
        doc.directio = 1;
    uint16_t nDepth = 1;
    if (nOptions & OPT_QUEUEDEPTH) {
        nDepth = nOptions >> 8;
        if (nDepth <= 1)
            nDepth = 4;
        else if (nDepth > 10)
            nDepth = 10;
    } else if (nOptions & OPT_VERIFY) {
        doc.verifydata = 1;
    }
    if (nOptions & OPT_CONTINUOUS)
        doc.continuousio = 1;
    if (nOptions & OPT_CACHED_WRITES)
        doc.bypasswritecache = 0;
    doc.queuedepth = doc.chosenqueuedepth = nDepth;
}

// A transfer size stored in units of 512 bytes, as a row index; -1 when it is
// not one of the table's sizes.
int RowOfSectors(const CBenchDoc& doc, uint32_t nSectors)
{
    return doc.FindRateIndex(uint64_t{nSectors} * 512);
}
}

namespace {
bool IsPrintableLetter(uint8_t nLetter)
{
    return nLetter >= 0x20 && nLetter < 0x7F;
}
}

std::string CBenchDoc::ArchiveDriveText(uint8_t nLetter)
{
    if (IsPrintableLetter(nLetter))
        return std::string(1, static_cast<char>(std::toupper(nLetter))) + ":";
    char szCode[8];
    std::snprintf(szCode, sizeof szCode, "0x%02X:", nLetter);
    return szCode;
}

bool CBenchDoc::IsArchiveDriveCode(const std::string& strTarget)
{
    if (strTarget.size() != 5 || strTarget.compare(0, 2, "0x") != 0 || strTarget[4] != ':')
        return false;
    unsigned nCode = 0;
    for (const char c : strTarget.substr(2, 2)) {
        const int nDigit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (nDigit < 0)
            return false;
        nCode = nCode * 16 + static_cast<unsigned>(nDigit);
    }
    return !IsPrintableLetter(static_cast<uint8_t>(nCode));
}

namespace {

// The part both layouts share: target, options, description and the first
// list of rates (bytes per second only). Loaded to go on.
ArchiveResult ReadCommonPart(CArchiveReader& ar, CBenchDoc& doc)
{
    uint8_t nLetter;
    if (!ar.ReadByte(nLetter))
        return FromReader(ar);
    doc.drive = CBenchDoc::ArchiveDriveText(nLetter);

    uint16_t nOptions;
    if (!ar.Skip(2 + 2 + 4) || !ar.ReadWord(nOptions))
        return FromReader(ar);
    ApplyOptionWord(doc, nOptions);

    std::string strText;
    if (!ar.ReadString(strText))
        return FromReader(ar);
    doc.description = std::move(strText);

    // Bytes per second only: the old list has no IO/s.
    doc.maxbps = 0;
    uint16_t nCount;
    if (!ar.ReadWord(nCount))
        return FromReader(ar);
    // Entries past the 24th are not skipped: the next field starts right
    // after the 24th, as the old reader did.
    for (unsigned i = 0; i < std::min<unsigned>(nCount, FIRST_LIST_MAX); ++i) {
        uint64_t nRate;
        if (!ar.ReadQword(nRate))
            return FromReader(ar);
        // A rate no device can reach is dropped; the row stays without it.
        if (nRate > MAX_BYTES_PER_SECOND)
            continue;
        RateEntry& row = doc.rates[i / 2];
        if (i % 2 == 0) {
            row.writebps = nRate;
            row.flags |= RATE_WRITEBPS;
        } else {
            row.readbps = nRate;
            row.flags |= RATE_READBPS;
        }
        doc.maxbps = std::max(doc.maxbps, nRate);
    }
    return ArchiveResult::Loaded;
}

// The full layout's pattern, version, minutes, size range and file size.
// Loaded to go on.
ArchiveResult ReadSettingsPart(CArchiveReader& ar, CBenchDoc& doc)
{
    int32_t nPattern, nMajor, nMinor;
    if (!ar.ReadInt32(nPattern))
        return FromReader(ar);
    // A pattern past the list indexes nothing and is never stored; the file
    // is refused for it only after the version, whose message says more.
    const bool bPatternValid = nPattern >= 0 && nPattern < NUM_PATTERNS;
    if (bPatternValid)
        doc.pattern = nPattern;
    std::string strText;
    if (!ar.ReadString(strText) || !ar.ReadString(strText) || !ar.ReadInt32(nMajor) || !ar.ReadInt32(nMinor))
        return FromReader(ar);
    // Wide arithmetic: hostile numbers must not overflow into 300.
    const int64_t nVersion = int64_t{nMajor} * 100 + nMinor;
    if (nVersion != ARCHIVE_VERSION) {
        AfxMessageBox(nVersion < ARCHIVE_VERSION
                          ? "Invalid .bmk file version.\nPlease use files created by version 3.00 or later."
                          : "Invalid .bmk file version.\nThis file was created by a newer version of Vessary Tarnwick.",
                      MB_OK);
        return ArchiveResult::Abandoned;
    }
    if (!bPatternValid)
        return ArchiveResult::InvalidFormat;

    if (!ar.ReadString(strText))
        return FromReader(ar);
    doc.ioruntime = std::move(strText);

    uint32_t nFirst, nLast;
    if (!ar.ReadDword(nFirst) || !ar.ReadDword(nLast))
        return FromReader(ar);
    // A size outside the table has no row; refusing keeps every index in
    // 0..20 and invents no range the file never held.
    const int nFirstRow = RowOfSectors(doc, nFirst);
    const int nLastRow = RowOfSectors(doc, nLast);
    if (nFirstRow < 0 || nLastRow < 0)
        return ArchiveResult::InvalidFormat;
    doc.iosize1 = doc.runiosize1 = nFirstRow;
    doc.iosize2 = doc.runiosize2 = nLastRow;

    uint64_t nFileSize;
    if (!ar.ReadQword(nFileSize))
        return FromReader(ar);
    doc.filesize = nFileSize;
    return ArchiveResult::Loaded;
}

// One rate of the second list into its row: the file's later word on it.
void StoreSecondListRate(CBenchDoc& doc, unsigned i, uint64_t nRate)
{
    RateEntry& row = doc.rates[i / 2];
    // A rate no device can reach is dropped. This list is the file's
    // later word on the row, so the first list's value goes with it.
    if (nRate > MAX_BYTES_PER_SECOND) {
        if (i % 2 == 0) {
            row.writebps = row.writeiops = 0;
            row.flags &= static_cast<uint8_t>(~(RATE_WRITEBPS | RATE_WRITEIOPS));
        } else {
            row.readbps = row.readiops = 0;
            row.flags &= static_cast<uint8_t>(~(RATE_READBPS | RATE_READIOPS));
        }
        return;
    }
    const uint64_t nIops = nRate / row.iosize;
    if (i % 2 == 0) {
        row.writebps = nRate;
        row.writeiops = nIops;
        row.flags |= RATE_WRITEBPS | RATE_WRITEIOPS;
    } else {
        row.readbps = nRate;
        row.readiops = nIops;
        row.flags |= RATE_READBPS | RATE_READIOPS;
    }
    doc.maxbps = std::max(doc.maxbps, nRate);
    doc.maxiops = std::max(doc.maxiops, nIops);
}

}

ArchiveResult CBenchDoc::Serialize(CArchiveReader& ar)
{
    const bool bFullLayout = EndsWithNoCase(ar.GetPathName(), "bmk");
    if (const ArchiveResult result = ReadCommonPart(ar, *this); result != ArchiveResult::Loaded)
        return result;
    if (!bFullLayout)
        return ArchiveResult::Loaded;
    if (const ArchiveResult result = ReadSettingsPart(ar, *this); result != ArchiveResult::Loaded)
        return result;

    maxbps = 0;
    uint16_t nCount;
    if (!ar.ReadWord(nCount))
        return FromReader(ar);
    for (unsigned i = 0; i < std::min<unsigned>(nCount, SECOND_LIST_MAX); ++i) {
        uint64_t nRate;
        if (!ar.ReadQword(nRate))
            return FromReader(ar);
        StoreSecondListRate(*this, i, nRate);
    }
    return ArchiveResult::Loaded;
}

bool ReadArchiveForm(CBenchDoc& doc, const char* pszPathName)
{
    // Only a regular file has a size to hold every length against; a device
    // or pipe could feed the reader without end.
    uint64_t nSize;
    const int fd = OpenRegularFileForReading(pszPathName, nSize);
    if (fd < 0) {
        AfxMessageBox("Failed to open document.", MB_ICONWARNING);
        return false;
    }
    CArchiveReader ar(fd, nSize, pszPathName);
    const ArchiveResult result = doc.Serialize(ar);
    ::close(fd);
    switch (result) {
    case ArchiveResult::Loaded:
        return true;
    case ArchiveResult::InvalidFormat:
        AfxMessageBox("Unexpected file format.", MB_ICONWARNING);
        return false;
    case ArchiveResult::Failed:
        AfxMessageBox("Failed to open document.", MB_ICONWARNING);
        return false;
    case ArchiveResult::Abandoned:
        break;
    }
    return false;
}
