// The ".bmk" XML form, read: each setting looked up by name and stored at
// once; the first one missing or unreadable ends the reading.
#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "document/DataCheck.h"
#include "document/PhaseDetailXml.h"
#include "document/Rates.h"
#include "document/XmlCount.h"
#include "platform/files/ReadOnlyFile.h"
#include "platform/storage/ContextCapture.h"
#include "util/CommandLineOptions.h"
#include "xml/Xml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {

// The library's error boxes stay silent while a file is tried as XML: one
// that does not parse is simply not in this form. Without a command-line
// record (tests, tools) a stand-in record carries the flag for the load.
class CQuietLoad
{
public:
    CQuietLoad() : m_pOptions(g_pCommandLineOptions)
    {
        if (!m_pOptions)
            g_pCommandLineOptions = &m_standIn;
        m_nWasQuiet = g_pCommandLineOptions->bQuiet;
        g_pCommandLineOptions->bQuiet = 1;
    }
    ~CQuietLoad()
    {
        if (m_pOptions)
            m_pOptions->bQuiet = m_nWasQuiet;
        else
            g_pCommandLineOptions = nullptr;
    }
    CQuietLoad(const CQuietLoad&) = delete;
    CQuietLoad& operator=(const CQuietLoad&) = delete;

private:
    CommandLineOptions* m_pOptions;
    CommandLineOptions m_standIn{};
    int m_nWasQuiet = 0;
};

// The text of a Value node, or empty for an element written without text:
// the writer writes an empty string that way, and such a file must open again.
bool GetTextOrEmpty(XmlNode* pNode, std::string& strText)
{
    if (const char* pszValue = XmlGetValue(pNode)) {
        strText = pszValue;
        return true;
    }
    if (XmlGetType(pNode) == XML_ELEMENT && !XmlFirstChild(pNode)) {
        strText.clear();
        return true;
    }
    return false;
}

bool ReadBool(XmlNode* pMain, const char* pszName, int32_t& nField)
{
    int32_t b;
    if (!XmlGetBool(XmlFindChild(pMain, pszName), &b))
        return false;
    nField = b;
    return true;
}

bool ReadSettings(CBenchDoc& doc, XmlNode* pMain)
{
    if (!GetTextOrEmpty(XmlFindChild(pMain, "drive"), doc.drive))
        return false;

    const char* pszDescription = XmlGetValue(XmlFindChild(pMain, "description"));
    doc.description = pszDescription ? pszDescription : "";

    if (!ReadBool(pMain, "verifydata", doc.verifydata) || !ReadBool(pMain, "directio", doc.directio) ||
        !ReadBool(pMain, "bypasswritecache", doc.bypasswritecache) ||
        !ReadBool(pMain, "continuousio", doc.continuousio))
        return false;

    // A depth the request ring cannot hold would index past it later: such a
    // file is damaged.
    uint16_t nDepth;
    if (!XmlGetUInt16(XmlFindChild(pMain, "queuedepth"), &nDepth) || nDepth < 1 || nDepth > MAX_QUEUE_DEPTH)
        return false;
    doc.queuedepth = nDepth;

    // Any number: a pattern the list does not have fails only the run that
    // needs it, so the file's results can still be seen.
    int64_t nPattern;
    if (!XmlGetInt64(XmlFindChild(pMain, "pattern"), &nPattern))
        return false;
    doc.pattern = nPattern;

    uint32_t nFirst, nLast;
    if (!XmlGetUInt(XmlFindChild(pMain, "iosize1"), &nFirst) || !XmlGetUInt(XmlFindChild(pMain, "iosize2"), &nLast))
        return false;

    uint64_t nFileSize;
    if (!XmlGetUInt64(XmlFindChild(pMain, "filesize"), &nFileSize))
        return false;
    doc.filesize = nFileSize;

    // A size outside the table has no row: the file is refused rather than
    // given a range it never recorded. The order of the two is not checked,
    // as it is not in a file of older versions.
    const int nFirstRow = doc.FindRateIndex(nFirst);
    const int nLastRow = doc.FindRateIndex(nLast);
    if (nFirstRow < 0 || nLastRow < 0)
        return false;
    doc.iosize1 = doc.runiosize1 = nFirstRow;
    doc.iosize2 = doc.runiosize2 = nLastRow;
    doc.chosenqueuedepth = doc.queuedepth;

    return GetTextOrEmpty(XmlFindChild(pMain, "ioruntime"), doc.ioruntime);
}

// Both values of a pair, or neither: a rate no device can reach is dropped
// with its partner, as if the file had neither.
bool ReadPair(XmlNode* pRate, const char* pszBps, const char* pszIops, uint64_t& nBps, uint64_t& nIops)
{
    uint64_t nB, nI;
    if (!ReadCount(XmlFindChild(pRate, pszBps), MAX_BYTES_PER_SECOND, nB) ||
        !ReadCount(XmlFindChild(pRate, pszIops), MAX_IO_PER_SECOND, nI))
        return false;
    nBps = nB;
    nIops = nI;
    return true;
}

// A share the file does not hold, or one that is no whole percentage in
// range, is not measured: the rest of the file still opens.
int16_t ReadShare(XmlNode* pRate, const char* pszName)
{
    int64_t nShare;
    if (!XmlGetInt64(XmlFindChild(pRate, pszName), &nShare) || !IsDeviceShare(nShare))
        return SHARE_NOT_MEASURED;
    return static_cast<int16_t>(nShare);
}

int ReadRates(CBenchDoc& doc, XmlNode* pMain)
{
    XmlNode* pRates = XmlFindChild(pMain, "rates");
    if (!pRates || XmlGetType(pRates) != XML_ELEMENT)
        return XML_READ_OK;
    for (XmlNode* pRate = XmlFirstChild(pRates); pRate; pRate = XmlNextSibling(pRate)) {
        const int32_t nType = XmlGetType(pRate);
        const char* pszName = XmlGetName(pRate);
        if ((nType != XML_ELEMENT && nType != XML_VALUE) || !pszName || std::strcmp(pszName, "rate") != 0)
            return XML_READ_NOT_BENCH;
        uint64_t nSize;
        if (!XmlGetUInt64(XmlFindChild(pRate, "iosize"), &nSize))
            continue;
        RateEntry* pRow = doc.FindRate(nSize);
        if (!pRow)
            continue;
        if (ReadPair(pRate, "writebps", "writeiops", pRow->writebps, pRow->writeiops)) {
            pRow->flags |= RATE_WRITEBPS | RATE_WRITEIOPS;
            doc.maxbps = std::max(doc.maxbps, pRow->writebps);
            doc.maxiops = std::max(doc.maxiops, pRow->writeiops);
        }
        if (ReadPair(pRate, "readbps", "readiops", pRow->readbps, pRow->readiops)) {
            pRow->flags |= RATE_READBPS | RATE_READIOPS;
            doc.maxbps = std::max(doc.maxbps, pRow->readbps);
            doc.maxiops = std::max(doc.maxiops, pRow->readiops);
        }
        pRow->writedevice = ReadShare(pRate, "writedevice");
        pRow->readdevice = ReadShare(pRate, "readdevice");
        if (pRow->flags & RATE_WRITEBPS)
            pRow->writephase = ReadPhaseDetail(pRate, "writephase");
        if (pRow->flags & RATE_READBPS) {
            pRow->readphase = ReadPhaseDetail(pRate, "readphase");
            pRow->readcheck = ReadDataCheck(pRate, "readerrors");
        }
    }
    return XML_READ_OK;
}

// A context text as it is kept: cut, without control characters. A node
// that holds no text leaves the field as it was.
void ReadContextText(XmlNode* pNode, std::string& strField)
{
    if (const char* pszValue = XmlGetValue(pNode))
        strField = ContextText(pszValue);
}

// A number that does not read, or does not fit, is dropped.
template <typename Number>
void ReadContextNumber(XmlNode* pNode, Number& nField)
{
    uint64_t n;
    if (ReadCount(pNode, std::numeric_limits<Number>::max(), n))
        nField = static_cast<Number>(n);
}

bool IsNamed(XmlNode* pNode, const char* pszName)
{
    const char* pszNodeName = XmlGetName(pNode);
    return pszNodeName && std::strcmp(pszNodeName, pszName) == 0;
}

ContextDevice ReadDevice(XmlNode* pDevice)
{
    ContextDevice device;
    for (XmlNode* p = XmlFirstChild(pDevice); p; p = XmlNextSibling(p)) {
        if (IsNamed(p, "name"))
            ReadContextText(p, device.name);
        else if (IsNamed(p, "model"))
            ReadContextText(p, device.model);
        else if (IsNamed(p, "firmware"))
            ReadContextText(p, device.firmware);
        else if (IsNamed(p, "vendor"))
            ReadContextText(p, device.vendor);
        else if (IsNamed(p, "logicalsector"))
            ReadContextNumber(p, device.nLogicalSectorBytes);
        else if (IsNamed(p, "physicalsector"))
            ReadContextNumber(p, device.nPhysicalSectorBytes);
        else if (IsNamed(p, "rotational")) {
            int32_t b;
            if (XmlGetBool(p, &b))
                device.nRotational = b ? 1 : 0;
        } else if (IsNamed(p, "scheduler"))
            ReadContextText(p, device.scheduler);
        else if (IsNamed(p, "sizebytes"))
            ReadContextNumber(p, device.nSizeBytes);
        else if (IsNamed(p, "serial"))
            ReadContextText(p, device.serial);
        else if (IsNamed(p, "below")) {
            std::string below;
            ReadContextText(p, below);
            if (!below.empty())
                device.below.push_back(std::move(below));
        }
    }
    return device;
}

// The test's context, where the file has one; what this version does not
// know is passed over, and a damaged item is left out, never the file.
void ReadSystem(CBenchDoc& doc, XmlNode* pMain)
{
    SystemContext ctx;
    XmlNode* pSystem = XmlFindChild(pMain, "system");
    if (XmlGetType(pSystem) != XML_ELEMENT)
        return;
    struct TextItem
    {
        const char* pszName;
        std::string* pField;
    };
    const TextItem texts[] = {
        {"mountpoint", &ctx.mountPoint},
        {"fstype", &ctx.fsType},
        {"mountsource", &ctx.mountSource},
        {"mountoptions", &ctx.mountOptions},
        {"kernel", &ctx.kernel},
        {"cpumodel", &ctx.cpuModel},
        {"programversion", &ctx.programVersion},
        {"iobackend", &ctx.ioBackend},
        {"starttime", &ctx.startTime},
        {"endtime", &ctx.endTime},
    };
    for (XmlNode* p = XmlFirstChild(pSystem); p; p = XmlNextSibling(p)) {
        if (IsNamed(p, "device")) {
            if (ctx.devices.size() < MAX_CONTEXT_DEVICES)
                ctx.devices.push_back(ReadDevice(p));
            continue;
        }
        if (IsNamed(p, "totalbytes"))
            ReadContextNumber(p, ctx.nTotalBytes);
        else if (IsNamed(p, "freebytes"))
            ReadContextNumber(p, ctx.nFreeBytes);
        else if (IsNamed(p, "cpucount"))
            ReadContextNumber(p, ctx.nCpuCount);
        else if (IsNamed(p, "memorybytes"))
            ReadContextNumber(p, ctx.nMemoryBytes);
        for (const TextItem& item : texts)
            if (IsNamed(p, item.pszName))
                ReadContextText(p, *item.pField);
    }
    doc.context = std::move(ctx);
}

// The phase length, where the file has one: a whole number of seconds up to
// the maximum; anything else marks the file as damaged. A length under the
// default is kept as read (it is saved back so); a run takes the default.
bool ReadPhaseSeconds(CBenchDoc& doc, XmlNode* pMain)
{
    doc.phaseseconds = DEFAULT_PHASE_SECONDS;
    XmlNode* pNode = XmlFindChild(pMain, "phaseseconds");
    if (!pNode)
        return true;
    uint64_t nSeconds;
    if (!ReadCount(pNode, MAX_PHASE_SECONDS, nSeconds))
        return false;
    doc.phaseseconds = static_cast<uint32_t>(nSeconds);
    return true;
}

// The access order and its seed, where the file has them. A word this
// program does not know, or a seed that is no count, is dropped: the file
// still opens, sequential or with the usual seed.
void ReadAccess(CBenchDoc& doc, XmlNode* pMain)
{
    doc.access = AccessOrder::Sequential;
    doc.accessseed = DEFAULT_ACCESS_SEED;
    std::string strAccess;
    if (XmlNode* pNode = XmlFindChild(pMain, "access"); pNode && GetTextOrEmpty(pNode, strAccess))
        ParseAccessOrder(strAccess, doc.access);
    uint64_t nSeed;
    if (ReadCount(XmlFindChild(pMain, "accessseed"), UINT32_MAX, nSeed))
        doc.accessseed = static_cast<uint32_t>(nSeed);
}

// The workers, where the file has them; a count that is not 1 to
// MAX_WORKERS is dropped, and the file still opens with one.
void ReadWorkers(CBenchDoc& doc, XmlNode* pMain)
{
    doc.workers = DEFAULT_WORKERS;
    uint64_t nWorkers;
    if (ReadCount(XmlFindChild(pMain, "workers"), MAX_WORKERS, nWorkers) && nWorkers >= 1)
        doc.workers = static_cast<uint32_t>(nWorkers);
}

// Whether the results are a cancelled run's. A mark that does not read as
// a truth value is left aside: the results it stands beside are still whole
// values, and the window only says less about them.
void ReadPartial(CBenchDoc& doc, XmlNode* pMain)
{
    int32_t b = 0;
    doc.partial = XmlGetBool(XmlFindChild(pMain, "partial"), &b) && b ? 1 : 0;
}

int ReadTree(CBenchDoc& doc, XmlDocument* pXml)
{
    XmlNode* pMain = XmlGetMainElement(pXml);   // its name is not checked
    if (!ReadSettings(doc, pMain) || !ReadPhaseSeconds(doc, pMain))
        return XML_READ_NOT_BENCH;
    ReadAccess(doc, pMain);
    ReadWorkers(doc, pMain);
    doc.hosts = ReadRankHosts(pMain);
    doc.maxbps = 0;   // maxiops keeps its value
    const int nResult = ReadRates(doc, pMain);
    if (nResult == XML_READ_OK) {
        ReadSystem(doc, pMain);
        ReadPartial(doc, pMain);
    }
    return nResult;
}

template <typename Load>
int ReadWith(CBenchDoc& doc, Load load)
{
    XmlDocument* pXml = XmlNewDocument();
    if (!pXml)
        return XML_READ_NOT_XML;
    XmlNode* pFirst;
    {
        CQuietLoad quiet;
        pFirst = load(pXml);
    }
    const int nResult = pFirst ? ReadTree(doc, pXml) : XML_READ_NOT_XML;
    XmlDeleteDocument(pXml);
    return nResult;
}

// Whether the file starts as markup does: after a byte order mark and
// blanks, a '<'. An archive starts with its drive letter, so a file that
// starts so and does not load is XML that was damaged (a character
// reference to no character, a cut end), not an archive of an old version.
bool StartsAsMarkup(std::FILE* pFile)
{
    unsigned char bytes[4096];
    std::rewind(pFile);
    const size_t nBytes = std::fread(bytes, 1, sizeof bytes, pFile);
    size_t i = 0;
    size_t nUnit = 1;     // bytes a character takes
    size_t nLetter = 0;   // where in the unit the ASCII byte is
    if (nBytes >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        i = 3;
    } else if (nBytes >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        i = 2, nUnit = 2;
    } else if (nBytes >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        i = 2, nUnit = 2, nLetter = 1;
    }
    for (; i + nUnit <= nBytes; i += nUnit) {
        if (nUnit == 2 && bytes[i + 1 - nLetter] != 0)
            return false;
        const unsigned char c = bytes[i + nLetter];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return c == '<';
    }
    return false;
}
}

int ReadXmlStream(CBenchDoc& doc, std::FILE* pFile)
{
    return ReadWith(doc, [&](XmlDocument* pXml) { return XmlLoadStream(pXml, nullptr, pFile); });
}

namespace {
// Reads the stream, tells damaged XML from what is no XML, and closes it.
int ReadAndClose(CBenchDoc& doc, std::FILE* pFile)
{
    int nResult = ReadXmlStream(doc, pFile);
    if (nResult == XML_READ_NOT_XML && StartsAsMarkup(pFile))
        nResult = XML_READ_DAMAGED;
    std::fclose(pFile);
    return nResult;
}
}

int ReadXmlBytes(CBenchDoc& doc, const std::string& strBytes)
{
    if (strBytes.empty())
        return XML_READ_NOT_XML;
    // Read only: fmemopen never writes to a buffer opened for reading.
    std::FILE* pFile = ::fmemopen(const_cast<char*>(strBytes.data()), strBytes.size(), "rb");
    return pFile ? ReadAndClose(doc, pFile) : XML_READ_NOT_XML;
}

int ReadXmlForm(CBenchDoc& doc, const char* pszPathName)
{
    // Only a regular file is read: a pipe or device would block the window
    // or feed the loader without end. Anything else is "not XML", and the
    // archive reader then says why it cannot be opened.
    uint64_t nSize;
    const int fd = OpenRegularFileForReading(pszPathName, nSize);
    if (fd < 0)
        return XML_READ_NOT_XML;
    std::FILE* pFile = ::fdopen(fd, "rb");
    if (!pFile) {
        ::close(fd);
        return XML_READ_NOT_XML;
    }
    return ReadAndClose(doc, pFile);
}
