// The ".bmk" XML form, written: the schema in its fixed order, one "rate" per
// row of the recorded range that holds a valid rate.
#include "document/ArchiveReader.h"
#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "document/DataCheck.h"
#include "document/PhaseDetailXml.h"
#include "document/Rates.h"
#include "platform/files/ReplaceFile.h"
#include "platform/storage/ContextCapture.h"
#include "xml/Xml.h"

#include <cerrno>
#include <cstdlib>

namespace {
// Text the reader can take back. The reader decodes UTF-8, so 8-bit text
// that is not valid UTF-8 is taken as Windows-1252 (as the archive reader
// takes it); and it refuses control characters other than tab, line feed
// and carriage return, so those are left out: one such character would make
// the whole saved file unreadable.
std::string XmlSafeText(const std::string& strText)
{
    const std::string strUtf8 = AnsiToUtf8(strText);
    std::string out;
    out.reserve(strUtf8.size());
    for (const char c : strUtf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r')
            out += c;
    }
    return out;
}

bool AddText(XmlNode* pParent, const char* pszName, const std::string& strText)
{
    std::string strSafe = XmlSafeText(strText);
    // Copied by the library (last argument 1); it does not write through the pointer.
    return XmlAddValue(pParent, pszName, strSafe.data(), 1) != nullptr;
}

bool IsRow(int nIndex)
{
    return nIndex >= 0 && nIndex < NUM_TRANSFER_SIZES;
}

bool AddSettings(XmlNode* pMain, const CBenchDoc& doc)
{
    // The range names rows; one outside the table has no size to write.
    if (!IsRow(doc.runiosize1) || !IsRow(doc.runiosize2))
        return false;
    return AddText(pMain, "drive", doc.drive) && AddText(pMain, "description", doc.description) &&
           XmlAddBool(pMain, "verifydata", doc.verifydata) && XmlAddBool(pMain, "directio", doc.directio) &&
           XmlAddBool(pMain, "bypasswritecache", doc.bypasswritecache) &&
           XmlAddBool(pMain, "continuousio", doc.continuousio) && AddText(pMain, "ioruntime", doc.ioruntime) &&
           XmlAddUInt(pMain, "queuedepth", doc.queuedepth) && XmlAddInt64(pMain, "pattern", doc.pattern) &&
           XmlAddUInt(pMain, "iosize1", doc.rates[doc.runiosize1].iosize) &&
           XmlAddUInt(pMain, "iosize2", doc.rates[doc.runiosize2].iosize) &&
           XmlAddUInt64(pMain, "filesize", doc.filesize);
}

bool AddRates(XmlNode* pMain, const CBenchDoc& doc)
{
    XmlNode* pRates = XmlAddElement(pMain, "rates");
    if (!pRates)
        return false;
    for (int i = doc.runiosize1; i <= doc.runiosize2; ++i) {
        const RateEntry& row = doc.rates[i];
        if (!(row.flags & (RATE_WRITEBPS | RATE_READBPS)))
            continue;
        XmlNode* pRate = XmlAddElement(pRates, "rate");
        if (!pRate || !XmlAddUInt64(pRate, "iosize", row.iosize))
            return false;
        if ((row.flags & (RATE_WRITEBPS | RATE_WRITEIOPS)) &&
            !(XmlAddUInt64(pRate, "writebps", row.writebps) && XmlAddUInt64(pRate, "writeiops", row.writeiops)))
            return false;
        if ((row.flags & (RATE_READBPS | RATE_READIOPS)) &&
            !(XmlAddUInt64(pRate, "readbps", row.readbps) && XmlAddUInt64(pRate, "readiops", row.readiops)))
            return false;
        // After the four rates, so that a reader that knows only them still
        // finds everything it expects in its place.
        if (IsDeviceShare(row.writedevice) &&
            !XmlAddUInt64(pRate, "writedevice", static_cast<uint64_t>(row.writedevice)))
            return false;
        if (IsDeviceShare(row.readdevice) && !XmlAddUInt64(pRate, "readdevice", static_cast<uint64_t>(row.readdevice)))
            return false;
        if (((row.flags & RATE_WRITEBPS) && !AddPhaseDetail(pRate, "writephase", row.writephase)) ||
            ((row.flags & RATE_READBPS) && !AddPhaseDetail(pRate, "readphase", row.readphase)))
            return false;
        if ((row.flags & RATE_READBPS) && !AddDataCheck(pRate, "readerrors", row.readcheck))
            return false;
    }
    return true;
}

// Context items are written only where they were read: an empty text or a
// zero stands for "not read".
bool AddContextText(XmlNode* pParent, const char* pszName, const std::string& strText)
{
    const std::string strKept = ContextText(strText);
    return strKept.empty() || AddText(pParent, pszName, strKept);
}

bool AddContextNumber(XmlNode* pParent, const char* pszName, uint64_t nValue)
{
    return nValue == 0 || XmlAddUInt64(pParent, pszName, nValue);
}

bool AddDevice(XmlNode* pSystem, const ContextDevice& device)
{
    XmlNode* pDevice = XmlAddElement(pSystem, "device");
    if (!pDevice)
        return false;
    bool bOk = AddContextText(pDevice, "name", device.name) && AddContextText(pDevice, "model", device.model) &&
               AddContextText(pDevice, "firmware", device.firmware) &&
               AddContextText(pDevice, "vendor", device.vendor) &&
               AddContextNumber(pDevice, "logicalsector", device.nLogicalSectorBytes) &&
               AddContextNumber(pDevice, "physicalsector", device.nPhysicalSectorBytes) &&
               (device.nRotational < 0 || XmlAddBool(pDevice, "rotational", device.nRotational != 0)) &&
               AddContextText(pDevice, "scheduler", device.scheduler) &&
               AddContextNumber(pDevice, "sizebytes", device.nSizeBytes);
    for (const std::string& below : device.below)
        bOk = bOk && AddContextText(pDevice, "below", below);
    bOk = bOk && AddContextText(pDevice, "serial", device.serial);
    // A device of which nothing was read says nothing.
    if (bOk && !XmlFirstChild(pDevice))
        XmlDeleteNode(pDevice);
    return bOk;
}

// After the rates, so that a reader that knows only the settings and the
// rates finds them as before; left out when nothing was read.
bool AddSystem(XmlNode* pMain, const SystemContext& ctx)
{
    if (ctx.IsEmpty())
        return true;
    XmlNode* pSystem = XmlAddElement(pMain, "system");
    if (!pSystem)
        return false;
    bool bOk = AddContextText(pSystem, "mountpoint", ctx.mountPoint) && AddContextText(pSystem, "fstype", ctx.fsType) &&
               AddContextText(pSystem, "mountsource", ctx.mountSource) &&
               AddContextText(pSystem, "mountoptions", ctx.mountOptions) &&
               AddContextNumber(pSystem, "totalbytes", ctx.nTotalBytes) &&
               AddContextNumber(pSystem, "freebytes", ctx.nFreeBytes);
    for (const ContextDevice& device : ctx.devices)
        bOk = bOk && AddDevice(pSystem, device);
    bOk = bOk && AddContextText(pSystem, "kernel", ctx.kernel) && AddContextText(pSystem, "cpumodel", ctx.cpuModel) &&
          AddContextNumber(pSystem, "cpucount", ctx.nCpuCount) &&
          AddContextNumber(pSystem, "memorybytes", ctx.nMemoryBytes) &&
          AddContextText(pSystem, "programversion", ctx.programVersion) &&
          AddContextText(pSystem, "iobackend", ctx.ioBackend) && AddContextText(pSystem, "starttime", ctx.startTime) &&
          AddContextText(pSystem, "endtime", ctx.endTime);
    // Texts that were only blanks leave nothing to write.
    if (bOk && !XmlFirstChild(pSystem))
        XmlDeleteNode(pSystem);
    return bOk;
}

// After the rates and the system, and only when it is not the default, so
// that the file of a run of the usual length is byte for byte as before.
bool AddPhaseSeconds(XmlNode* pMain, const CBenchDoc& doc)
{
    return doc.phaseseconds == DEFAULT_PHASE_SECONDS || XmlAddUInt(pMain, "phaseseconds", doc.phaseseconds);
}

// After the phase length, and only for a random order: a sequential run's
// file stays as it was.
bool AddAccess(XmlNode* pMain, const CBenchDoc& doc)
{
    if (doc.access == AccessOrder::Sequential)
        return true;
    return AddText(pMain, "access", AccessOrderName(doc.access)) && XmlAddUInt(pMain, "accessseed", doc.accessseed);
}

// After the access order, and only for more than one worker: a run of
// one worker's file stays as it was.
bool AddWorkers(XmlNode* pMain, const CBenchDoc& doc)
{
    return doc.workers == DEFAULT_WORKERS || XmlAddUInt(pMain, "workers", doc.workers);
}

// Last, and only for a cancelled run's results, so that the file of a whole
// run is byte for byte as before.
bool AddPartial(XmlNode* pMain, const CBenchDoc& doc)
{
    return doc.partial == 0 || XmlAddBool(pMain, "partial", 1);
}
}

bool BuildXmlText(const CBenchDoc& doc, std::string& strText)
{
    XmlDocument* pXml = XmlNewDocument();
    if (!pXml)
        return false;
    XmlNode* pMain = XmlNewXml(pXml, nullptr, "benchmark");
    bool bOk = pMain && AddSettings(pMain, doc) && AddRates(pMain, doc) && AddSystem(pMain, doc.context) &&
               AddPhaseSeconds(pMain, doc) && AddAccess(pMain, doc) && AddWorkers(pMain, doc) &&
               AddRankHosts(pMain, doc.hosts) &&
               AddPartial(pMain, doc);
    if (bOk) {
        char* pszText = XmlSaveString(pXml);
        bOk = pszText != nullptr;
        if (bOk) {
            strText = pszText;
            std::free(pszText);
        }
    }
    XmlDeleteDocument(pXml);
    return bOk;
}

bool BuildSavedBytes(const CBenchDoc& doc, std::string& strBytes)
{
    std::string strText;
    if (!BuildXmlText(doc, strText))
        return false;
    // The file's lines end in CR LF, as the library's file writer ends them.
    strBytes.clear();
    strBytes.reserve(strText.size() + strText.size() / 16);
    for (const char c : strText) {
        if (c == '\n')
            strBytes += '\r';
        strBytes += c;
    }
    return true;
}

bool WriteXmlForm(const CBenchDoc& doc, const char* pszPathName, const FileIdentity* pExpected, FileIdentity* pWritten,
                  ReplaceFailure* pFailure)
{
    std::string bytes;
    if (!BuildSavedBytes(doc, bytes)) {
        // The tree is built only from memory: nothing else can fail there.
        if (pFailure)
            *pFailure = ReplaceFailure{ReplaceProblem::System, ENOMEM};
        return false;
    }
    // Through the replacing write, so a failure keeps the old file.
    return WriteFileReplacing(pszPathName, bytes, pExpected, pWritten, pFailure);
}
