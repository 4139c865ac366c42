/*
 * Sets up and resets the benchmark document. The constructor labels each rate row from the
 * transfer-size table and then applies SetDefaults. TargetPath resolves a relative target against
 * the result file's folder or the working directory, and leaves absolute and Windows-style targets
 * as written. Rate rows are found by exact transfer size, and the two queue-depth fields let
 * verification force a depth of 1.
 */
#include "document/BenchDoc.h"

#include "document/Rates.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

CBenchDoc::CBenchDoc()
{
    for (int i = 0; i < NUM_TRANSFER_SIZES; ++i) {
        rates[i].label = g_TransferSizes[i].label;
        rates[i].iosize = g_TransferSizes[i].bytes;
    }
    SetDefaults();
}

std::string CBenchDoc::TargetPath() const
{
    // Backslashes, a letter followed by a colon such as C:, or an archive drive code mark a target
    // read from a Windows file, and such a target is returned unchanged.
    const bool bWindowsText =
        drive.find('\\') != std::string::npos || (drive.size() == 2 && drive[1] == ':') || IsArchiveDriveCode(drive);
    if (drive.empty() || drive.front() == '/' || bWindowsText)
        return drive;
    std::filesystem::path base;
    if (const std::string& strPath = GetPathName(); !strPath.empty())
        base = std::filesystem::path(strPath).parent_path();
    std::error_code error;
    // A new document has no path, so the base is empty and becomes the working directory. For
    // example, a drive of data/t with the file /r/x.bmk gives /r/data/t.
    if (base.is_relative())
        base = std::filesystem::current_path(error) / base;
    std::string strTarget = (base / drive).lexically_normal().string();
    // "/a/b/." normalises to "/a/b/": shown without the slash, as folders are.
    if (strTarget.size() > 1 && strTarget.back() == '/')
        strTarget.pop_back();
    return strTarget;
}

std::string CBenchDoc::DefaultDrive()
{
    // The home directory is the one place a user can always write to.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "/tmp";
}

void CBenchDoc::SetDefaults()
{
    drive = DefaultDrive();
    pattern = 0;
    iosize1 = runiosize1 = 0;
    iosize2 = runiosize2 = NUM_TRANSFER_SIZES - 1;
    filesize = 268435456;
    description = "<< Description >>";
    maxbps = maxiops = 0;
    directio = 1;
    bypasswritecache = 0;
    verifydata = 0;
    continuousio = 0;
    ioruntime = "30";
    queuedepth = chosenqueuedepth = 4;
    phaseseconds = DEFAULT_PHASE_SECONDS;
    access = AccessOrder::Sequential;
    accessseed = DEFAULT_ACCESS_SEED;
    workers = DEFAULT_WORKERS;
    hosts.clear();
    m_bTargetCompresses = false;
    context = SystemContext{};
    partial = 0;
}

bool CBenchDoc::OnNewDocument()
{
    if (!CDocumentBase::OnNewDocument())
        return false;
    SetDefaults();
    ResetRates();
    return true;
}

void CBenchDoc::ResetRates()
{
    for (RateEntry& row : rates) {
        row.readbps = row.writebps = row.readiops = row.writeiops = 0;
        row.flags = 0;
        row.writedevice = row.readdevice = SHARE_NOT_MEASURED;
        row.writephase = row.readphase = PhaseDetail{};
        row.readcheck = DataCheck{};
    }
}

int CBenchDoc::FindRateIndex(uint64_t nSize) const
{
    // Matches exact sizes only, so a size that falls between two rows gives -1.
    for (int i = 0; i < NUM_TRANSFER_SIZES; ++i)
        if (rates[i].iosize == nSize)
            return i;
    return -1;
}

RateEntry* CBenchDoc::FindRate(uint64_t nSize)
{
    const int i = FindRateIndex(nSize);
    return i < 0 ? nullptr : &rates[i];
}

const RateEntry* CBenchDoc::FindRate(uint64_t nSize) const
{
    const int i = FindRateIndex(nSize);
    return i < 0 ? nullptr : &rates[i];
}

void CBenchDoc::SetVerifyData(bool bVerify)
{
    verifydata = bVerify ? 1 : 0;
    // The chosen depth is left untouched, so turning verification off restores it.
    queuedepth = bVerify ? 1 : chosenqueuedepth;
}

void CBenchDoc::ChooseQueueDepth(uint16_t nDepth)
{
    chosenqueuedepth = nDepth;
    queuedepth = verifydata ? 1 : nDepth;
}
