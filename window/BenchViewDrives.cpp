// The Drive list read again while the window is open, and the check at Start
// that a chosen mount is still the file system it was listed as.
#include "window/BenchView.h"

#include "document/BenchDoc.h"
#include "platform/base/MessageBox.h"
#include "report/TargetRules.h"
#include "platform/qt/CommandIds.h"
#include "util/CommandLineOptions.h"
#include "window/ControlIds.h"

#include <QComboBox>

#include <algorithm>

// Rebuilds the list from the mount source but keeps entries that have left it: a folder (mount id
// 0) always, and a mount only when it is the selected one. With a selected mount at id 5 and an
// unselected mount at id 7 both gone from the source, the first stays and the second is dropped.
void CBenchView::RefreshDriveList()
{
    // Without a document, or while a run is going, the list is left as it is.
    if (!m_pDocument || m_run.IsRunning())
        return;
    QComboBox* pList = Combo(IDC_DRIVE);
    const std::vector<MountEntry> mounts = m_mountSource ? m_mountSource() : std::vector<MountEntry>{};
    const auto listedNow = [&mounts](const std::string& strTarget) {
        return std::any_of(mounts.begin(), mounts.end(),
                           [&strTarget](const MountEntry& m) { return m.strMountPoint == strTarget; });
    };
    std::vector<MountEntry> kept;
    for (int i = 0; i < pList->count(); ++i) {
        MountEntry entry = ListedMountOf(pList, i);
        const bool bGoneMount = entry.nMountId != 0 && i != pList->currentIndex();
        if (!listedNow(entry.strMountPoint) && !bGoneMount)
            kept.push_back(std::move(entry));
    }
    // Raised so that handlers checking m_nUpdating ignore the clearing and reselection; drivecount
    // ends as the source's entries plus the kept ones.
    ++m_nUpdating;
    pList->clear();
    m_pDocument->drivecount = FillDriveList(mounts);
    for (const MountEntry& entry : kept) {
        AddMountEntry(pList, entry);
        ++m_pDocument->drivecount;
    }
    SelectTarget(m_pDocument->drive);
    --m_nUpdating;
}

void CBenchView::OnStartPressed()
{
    if (!m_run.IsRunning()) {
        // A refused mount stops the start here, and a start from idle first leaves the latency
        // view.
        if (!CheckChosenMount())
            return;
        LeaveLatencyView();
    }
    m_run.OnStart();
}

bool CBenchView::CheckChosenMount()
{
    if (!m_pDocument)
        return true;
    const QComboBox* pList = Combo(IDC_DRIVE);
    const MountEntry listed = ListedMountOf(pList, pList->currentIndex());
    // Folders are tested where they are; only a mount can go from under one.
    if (listed.nMountId == 0 || listed.strMountPoint != m_pDocument->drive)
        return true;
    // An empty text means the mount table still shows the listed mount as it was. When unattended,
    // the refusal is logged and the application is asked to exit, with no dialog to wait on.
    const std::string strText = RefusedMountText(listed, CheckListedMount(ReadMountTable(), listed));
    if (strText.empty())
        return true;
    if (IsUnattended()) {
        m_run.WriteLog(UnattendedMountRefusal(listed, ReadMountTable()).c_str());
        if (m_pMainFrame)
            PostCommand(m_pMainFrame, ID_APP_EXIT);
        return false;
    }
    AfxMessageBox(strText.c_str(), MB_ICONEXCLAMATION);
    RefreshDriveList();
    return false;
}
