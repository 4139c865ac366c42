#pragma once

#include "platform/storage/MountList.h"

#include <QComboBox>

#include <functional>

// What an entry of the Drive list holds besides its text: its target (the
// mount point or folder), and for a mount the identity it was listed with,
// so that a start can tell whether the same file system is still there.
enum DriveListRole : int
{
    DRIVE_TARGET_ROLE = Qt::UserRole,
    DRIVE_MOUNT_ID_ROLE,   // 0 for a folder appended to the list
    DRIVE_SOURCE_ROLE,
    DRIVE_TYPE_ROLE,
};

// The Drive list: a drop-down list that is told before it drops down, so that
// it can show the mounts as they are at that moment, not as they were when
// the document was opened.
class CDriveList final : public QComboBox
{
public:
    explicit CDriveList(QWidget* pParent);
    CDriveList(const CDriveList&) = delete;
    CDriveList& operator=(const CDriveList&) = delete;

    void SetOpeningHandler(std::function<void()> handler);
    void showPopup() override;

private:
    std::function<void()> m_onOpening;
};

// Adds an entry for a listed mount, with its identity.
void AddMountEntry(QComboBox* pList, const MountEntry& mount);
// The mount an entry stands for, as it was listed; nMountId 0 for a folder.
MountEntry ListedMountOf(const QComboBox* pList, int nIndex);

class QSocketNotifier;

// Tells when the mount table of this process changes: the kernel flags
// /proc/self/mountinfo as exceptional (POLLPRI) after each mount and unmount,
// which costs nothing until it happens.
class CMountTableWatch final : public QObject
{
public:
    CMountTableWatch(QObject* pParent, std::function<void()> onChange);
    ~CMountTableWatch() override;
    CMountTableWatch(const CMountTableWatch&) = delete;
    CMountTableWatch& operator=(const CMountTableWatch&) = delete;

    // False when the table could not be opened: then nothing is told.
    bool IsWatching() const { return m_nFd >= 0; }

private:
    int m_nFd = -1;
    QSocketNotifier* m_pNotifier = nullptr;
};
