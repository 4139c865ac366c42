#include "document/Comparison.h"

#include "document/BenchDoc.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the name can be read as a file at all, and why not: the reader's
// own messages do not tell a missing file from a damaged one.
bool CanReadFile(const char* pszPath, std::string& strReason)
{
    const int fd = ::open(pszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        strReason = std::strerror(errno);
        return false;
    }
    struct stat st
    {
    };
    const bool bStat = ::fstat(fd, &st) == 0;
    const int nError = errno;
    ::close(fd);
    if (!bStat) {
        strReason = std::strerror(nError);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        strReason = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        strReason = "not a regular file";
        return false;
    }
    return true;
}

// Context texts come from the system: one line each, whatever they hold.
std::string OneLine(std::string strText)
{
    std::replace(strText.begin(), strText.end(), '\n', ' ');
    std::replace(strText.begin(), strText.end(), '\r', ' ');
    std::replace(strText.begin(), strText.end(), '\t', ' ');
    return strText;
}

std::string Bytes(uint64_t nBytes)
{
    char sz[32];
    if (nBytes >= (uint64_t(1) << 30))
        std::snprintf(sz, sizeof sz, "%.1f GiB", static_cast<double>(nBytes) / double(uint64_t(1) << 30));
    else
        std::snprintf(sz, sizeof sz, "%.1f MiB", static_cast<double>(nBytes) / double(uint64_t(1) << 20));
    return sz;
}

void AddItem(std::string& strText, const char* pszName, const std::string& strValue)
{
    if (!strValue.empty())
        strText += std::string(pszName) + ": " + OneLine(strValue) + "\n";
}

}

bool ReadResultFile(const char* pszPath, CBenchDoc& doc, std::string& strReason)
{
    const char* pszName = pszPath ? pszPath : "";
    if (!CanReadFile(pszName, strReason))
        return false;
    // The reader speaks in boxes; here what it said becomes the reason.
    std::string strSaid;
    const MessageBoxHandler previous = SetMessageBoxHandler([&strSaid](const char* pszText, unsigned nType) {
        if (strSaid.empty() && pszText)
            strSaid = pszText;
        return DefaultMessageBoxAnswer(nType);
    });
    const bool bRead = doc.OnOpenDocument(pszName);
    SetMessageBoxHandler(previous);
    if (!bRead) {
        strReason =
            strSaid.find("version") != std::string::npos ? "its file version is not supported" : "not a result file";
        return false;
    }
    doc.SetPathName(pszName);
    doc.SetModifiedFlag(false);
    return true;
}

bool LoadReference(const char* pszPath, CBenchDoc& doc, std::string& strMessage)
{
    const std::string strName = pszPath ? pszPath : "";
    std::string strReason;
    if (!ReadResultFile(strName.c_str(), doc, strReason)) {
        strMessage = "Unable to open reference file " + strName + ": " + strReason + ".";
        return false;
    }
    if (!HasResults(doc)) {
        strMessage = "The reference file " + strName + " holds no results to compare with.";
        return false;
    }
    return true;
}

bool HasResults(const CBenchDoc& doc)
{
    const RowRange rows = MeasuredRows(doc);
    for (int r = rows.first; r <= rows.last; ++r)
        if (HasAnyRate(doc.rates[r]))
            return true;
    return false;
}

const RateEntry* MeasuredRowOf(const CBenchDoc& doc, uint32_t nSize, RateUnit unit, BarDirection direction)
{
    const int r = doc.FindRateIndex(nSize);
    if (r < 0 || !MeasuredRows(doc).Contains(r) || !HasRate(doc.rates[r], unit, direction))
        return nullptr;
    return &doc.rates[r];
}

RowRange ComparedRows(const CBenchDoc& current, const CBenchDoc& reference)
{
    const RowRange a = MeasuredRows(current);
    const RowRange b = MeasuredRows(reference);
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return RowRange{std::min(a.first, b.first), std::max(a.last, b.last)};
}

std::string ChangeText(uint64_t nCurrent, uint64_t nReference)
{
    if (nReference == 0)
        return {};
    const double dChange =
        (static_cast<double>(nCurrent) - static_cast<double>(nReference)) * 100.0 / static_cast<double>(nReference);
    const long long nPercent = std::llround(dChange);
    char sz[32];
    std::snprintf(sz, sizeof sz, nPercent > 0 ? "+%lld %%" : "%lld %%", nPercent);
    return sz;
}

std::string ReferenceSummary(const CBenchDoc& reference, const std::string& strName)
{
    std::string strText = "Reference: " + strName + "\n";
    AddItem(strText, "Target", reference.drive);
    AddItem(strText, "Description", reference.description);
    const SystemContext& c = reference.context;
    std::string strFileSystem = c.fsType;
    if (!c.mountSource.empty())
        strFileSystem += (strFileSystem.empty() ? "" : " on ") + c.mountSource;
    if (!c.mountPoint.empty())
        strFileSystem += (strFileSystem.empty() ? "" : " at ") + c.mountPoint;
    AddItem(strText, "File system", strFileSystem);
    AddItem(strText, "Mount options", c.mountOptions);
    for (const ContextDevice& device : c.devices) {
        std::string strDevice = device.name;
        if (!device.model.empty())
            strDevice += (strDevice.empty() ? "" : ", ") + device.model;
        if (device.nSizeBytes != 0)
            strDevice += (strDevice.empty() ? "" : ", ") + Bytes(device.nSizeBytes);
        if (device.nRotational >= 0)
            strDevice +=
                std::string(strDevice.empty() ? "" : ", ") + (device.nRotational ? "rotational" : "solid state");
        AddItem(strText, "Device", strDevice);
    }
    std::string strHost = c.cpuModel;
    if (c.nCpuCount != 0)
        strHost += (strHost.empty() ? "" : " x ") + std::to_string(c.nCpuCount);
    if (c.nMemoryBytes != 0)
        strHost += (strHost.empty() ? "" : ", ") + Bytes(c.nMemoryBytes);
    AddItem(strText, "Host", strHost);
    AddItem(strText, "Kernel", c.kernel);
    std::string strProgram = c.programVersion;
    if (!c.ioBackend.empty())
        strProgram += (strProgram.empty() ? "" : ", ") + c.ioBackend;
    AddItem(strText, "Program", strProgram);
    std::string strWhen = c.startTime;
    if (!c.endTime.empty())
        strWhen += (strWhen.empty() ? "until " : " to ") + c.endTime;
    AddItem(strText, "Run", strWhen);
    return strText;
}
