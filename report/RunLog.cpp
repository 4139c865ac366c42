#include "report/RunLog.h"

#include "document/BenchDoc.h"
#include "platform/base/MessageBox.h"
#include "platform/base/TerminalText.h"
#include "platform/files/WriteAll.h"
#include "util/CommandLineOptions.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Every formatted piece is built in a buffer of this size before it is written.
constexpr size_t ENTRY_BUFFER = 300;

std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    char buffer[ENTRY_BUFFER];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(buffer, sizeof buffer, pszFormat, args);
    va_end(args);
    return buffer;
}

}

std::string LogFileName(const CBenchDoc& doc)
{
    const std::string& path = doc.GetPathName();
    if (path.empty()) {
        std::string name = doc.drive;
        if (name.empty() || name.back() != '/')
            name += '/';
        return name + "DataError.log";
    }
    if (g_pCommandLineOptions && g_pCommandLineOptions->pszLogFile)
        return g_pCommandLineOptions->pszLogFile;
    // A path too short to have an extension gets one rather than losing its name.
    if (path.size() < 3)
        return path + ".log";
    return path.substr(0, path.size() - 3) + "log";
}

namespace {

// The folder a file name lies in ("." for a bare name).
std::string FolderOf(const std::string& strFile)
{
    const size_t nSlash = strFile.rfind('/');
    if (nSlash == std::string::npos)
        return ".";
    return nSlash == 0 ? "/" : strFile.substr(0, nSlash);
}

// Whether the folder of strFile lies on the file system of strTarget; false
// where either cannot be looked at.
bool OnFileSystemOf(const std::string& strFile, const std::string& strTarget)
{
    struct stat file = {};
    struct stat target = {};
    return ::stat(FolderOf(strFile).c_str(), &file) == 0 && ::stat(strTarget.c_str(), &target) == 0 &&
           file.st_dev == target.st_dev;
}

}

std::string ErrorLogFileName(const CBenchDoc& doc)
{
    const std::string strLog = LogFileName(doc);
    const std::string strTarget = doc.TargetPath();
    if (!OnFileSystemOf(strLog, strTarget))
        return strLog;
    const std::string& path = doc.GetPathName();
    std::string strOther;
    if (path.empty())
        strOther = CBenchDoc::DefaultDrive() + "/DataError.log";
    else
        strOther = path.size() < 3 ? path + ".log" : path.substr(0, path.size() - 3) + "log";
    // Where the other place is on the target too there is nothing safer:
    // the log stays where it has always gone.
    if (strOther == strLog || OnFileSystemOf(strOther, strTarget))
        return strLog;
    return strOther;
}

std::string ErrorCountText(uint64_t nCounted, uint64_t nReads, size_t nListed)
{
    if (nCounted == 0)
        return "";
    std::string strText = std::to_string(nCounted) + (nCounted == 1 ? " error" : " errors");
    if (nReads > 0)
        strText += " in " + std::to_string(nReads) + (nReads == 1 ? " read" : " reads");
    if (nListed < nCounted)
        strText += "; the first " + std::to_string(nListed) + " are listed";
    return strText + ".";
}

bool FormatSize(char* pszBuffer, size_t nBufferSize, uint64_t nBytes)
{
    if (!pszBuffer || nBufferSize == 0)
        return false;
    int n;
    if (nBytes < 1024) {
        n = std::snprintf(pszBuffer, nBufferSize, "%d %s%s", static_cast<int>(nBytes), "", " B");
    } else {
        const char* unit = "KB";
        int shift = 10;
        if (nBytes >= (uint64_t{1} << 40)) {
            unit = "TB";
            shift = 40;
        } else if (nBytes >= (uint64_t{1} << 30)) {
            unit = "GB";
            shift = 30;
        } else if (nBytes >= (uint64_t{1} << 20)) {
            unit = "MB";
            shift = 20;
        }
        const uint64_t t = (nBytes * 1000u) >> shift;   // the product wraps, as it always has
        const long long h = static_cast<long long>(t / 10 + (t % 10 >= 5 ? 1 : 0));
        if (h % 100 == 0) {
            n = std::snprintf(pszBuffer, nBufferSize, "%lld %s%s", h / 100, "", unit);
        } else {
            n = std::snprintf(pszBuffer, nBufferSize, "%lld %s%s", h, " ", unit);
            if (n >= 0 && static_cast<size_t>(n) < nBufferSize && n >= 7) {
                // Hundredths: the two digits before the unit move right past a new point.
                char* end = pszBuffer + n;
                end[-4] = end[-5];
                end[-5] = end[-6];
                end[-6] = '.';
            }
        }
    }
    return n >= 0 && static_cast<size_t>(n) < nBufferSize;
}

std::string FormatLogTimeLine(std::time_t now)
{
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    // The names of days and months, and AM/PM, in the C locale whatever the
    // process's locale (the window toolkit adopts the user's at start-up),
    // so every log reads the same.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char buffer[128];
    const char* pszFormat = "\r\n\r\n%A, %B %-d, %Y   %-I:%M %p\r\n";
    const size_t n = cLocale ? strftime_l(buffer, sizeof buffer, pszFormat, &local, cLocale)
                             : std::strftime(buffer, sizeof buffer, pszFormat, &local);
    return std::string(buffer, n);   // n is 0 when it did not fit: nothing is written
}

std::string FormatLogMessage(const std::string& strTitle, const char* pszText)
{
    return Format("Running %s....\r\n%s\r\n", strTitle.c_str(), pszText ? pszText : "");
}

std::string FormatLogErrorList(const std::string& strTitle, const std::string& strDrive,
                               const DataErrorRecord* pRecords, int nRecords)
{
    std::string text = Format("Running %s....\r\nTarnwick logged %d errors for drive (%s)\r\n\r\n", strTitle.c_str(),
                              nRecords, strDrive.c_str());
    text += "Transfer Size:\tBuffer Index:\tExpected Value:\tActual Value:\r\n";
    for (int i = 0; i < nRecords; ++i) {
        char size[20];
        FormatSize(size, sizeof size, pRecords[i].dwTransferSize);
        text += Format("%-14s\t%-13d\t%-15.8X\t%-13.8X\r\n", size, static_cast<int>(pRecords[i].dwBufferIndex),
                       pRecords[i].dwExpected, pRecords[i].dwActual);
    }
    return text;
}

std::string FormatErrorDialogLine(const DataErrorRecord& record)
{
    char size[25];
    FormatSize(size, sizeof size, record.dwTransferSize);
    char line[100];
    std::snprintf(line, sizeof line, "%s\t%d\t%.8X\t%.8X", size, static_cast<int>(record.dwBufferIndex),
                  record.dwExpected, record.dwActual);
    return line;
}

namespace {

// Appended to, never truncated; a link planted at the name is not followed.
// Opened without blocking so that a FIFO at the name cannot hang the run (or
// the window); anything but a regular file is refused. -1 when refused.
int OpenLogFile(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The writes of a regular file are ordinary blocking ones again.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}

namespace {

// One entry: the text, or the error list when the text is null.
struct LogEntry
{
    const char* pszText;
    const std::vector<DataErrorRecord>* pErrors;
};

std::string EntryText(const LogEntry& entry, const std::string& strTitle, const std::string& strDrive)
{
    if (entry.pszText || !entry.pErrors)
        return FormatLogMessage(strTitle, entry.pszText);
    return FormatLogErrorList(strTitle, strDrive, entry.pErrors->data(), static_cast<int>(entry.pErrors->size()));
}

// Without a display the console is where a scripted run is watched, so it
// gets every entry even when the log file took none. A terminal may be
// showing it: the file's name and target are fields of their lines there,
// and no text from a file acts as a control.
void PrintEntry(const CBenchDoc& doc, const LogEntry& entry, std::time_t now)
{
    const std::string printed =
        FormatLogTimeLine(now) + EntryText(entry, TerminalField(doc.GetTitle()), TerminalField(doc.drive));
    for (size_t pos = 0; pos < printed.size();) {
        size_t end = printed.find("\r\n", pos);
        if (end == std::string::npos)
            end = printed.size();
        if (end > pos)
            std::printf("%s\n", TerminalLines(std::string_view(printed).substr(pos, end - pos)).c_str());
        pos = end + 2;
    }
    std::fflush(stdout);
}

bool g_bLogToFile = true;
bool g_bLogPrinted = true;

bool AppendEntry(const CBenchDoc& doc, const std::string& name, const LogEntry& entry, std::time_t now)
{
    if (!g_bLogToFile) {
        if (IsUnattended() && g_bLogPrinted)
            PrintEntry(doc, entry, now);
        return false;
    }
    const int fd = OpenLogFile(name);
    const bool bOpened = fd >= 0;
    if (!bOpened)
        AfxMessageBox("Could not open log file.", MB_ICONERROR);
    const std::string text = FormatLogTimeLine(now) + EntryText(entry, doc.GetTitle(), doc.drive);
    bool bWritten = false;
    if (bOpened) {
        bWritten = WriteAll(fd, text.data(), text.size());
        ::close(fd);
    }

    if (IsUnattended()) {
        if (g_bLogPrinted)
            PrintEntry(doc, entry, now);
    } else if (bOpened) {
        char message[ENTRY_BUFFER];
        std::snprintf(message, sizeof message, "Errors have been logged to\r\n%s", name.c_str());
        AfxMessageBox(message, MB_ICONINFORMATION);
    }
    return bWritten;
}

}

void SetRunLogOutputs(bool bFile, bool bPrinted)
{
    g_bLogToFile = bFile;
    g_bLogPrinted = bPrinted;
}

bool WriteLog(const CBenchDoc& doc, const char* pszText, std::time_t now)
{
    return AppendEntry(doc, LogFileName(doc), {pszText, nullptr}, now);
}

bool WriteErrorLog(const CBenchDoc& doc, const std::vector<DataErrorRecord>& errors, std::time_t now)
{
    return AppendEntry(doc, ErrorLogFileName(doc), {nullptr, &errors}, now);
}
