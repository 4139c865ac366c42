/*
 * Fills and reads the Drive list and watches the mount table. AddMountEntry stores a mount's point
 * as the entry's user data, which is DRIVE_TARGET_ROLE, and its id, source and type in further
 * roles; ListedMountOf reads the same roles back. CDriveList runs its opening handler before its
 * popup shows, and CMountTableWatch calls its callback whenever the notifier on the opened table
 * fires.
 */
#include "window/DriveList.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

CDriveList::CDriveList(QWidget* pParent) : QComboBox(pParent)
{
}

void CDriveList::SetOpeningHandler(std::function<void()> handler)
{
    m_onOpening = std::move(handler);
}

void CDriveList::showPopup()
{
    // The handler runs before the base popup, so any entries it changes are the ones the popup
    // shows.
    if (m_onOpening)
        m_onOpening();
    QComboBox::showPopup();
}

void AddMountEntry(QComboBox* pList, const MountEntry& mount)
{
    const int nIndex = pList->count();
    pList->addItem(QString::fromStdString(mount.strDisplayText), QString::fromStdString(mount.strMountPoint));
    pList->setItemData(nIndex, QVariant::fromValue<qulonglong>(mount.nMountId), DRIVE_MOUNT_ID_ROLE);
    pList->setItemData(nIndex, QString::fromStdString(mount.strSource), DRIVE_SOURCE_ROLE);
    pList->setItemData(nIndex, QString::fromStdString(mount.strType), DRIVE_TYPE_ROLE);
}

MountEntry ListedMountOf(const QComboBox* pList, int nIndex)
{
    MountEntry mount;
    // An index out of range gives a default-constructed MountEntry.
    if (nIndex < 0 || nIndex >= pList->count())
        return mount;
    mount.strMountPoint = pList->itemData(nIndex, DRIVE_TARGET_ROLE).toString().toStdString();
    mount.strDisplayText = pList->itemText(nIndex).toStdString();
    mount.strSource = pList->itemData(nIndex, DRIVE_SOURCE_ROLE).toString().toStdString();
    mount.strType = pList->itemData(nIndex, DRIVE_TYPE_ROLE).toString().toStdString();
    mount.nMountId = pList->itemData(nIndex, DRIVE_MOUNT_ID_ROLE).toULongLong();
    return mount;
}

CMountTableWatch::CMountTableWatch(QObject* pParent, std::function<void()> onChange) : QObject(pParent)
{
    m_nFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_nFd < 0)
        return;
    m_pNotifier = new QSocketNotifier(m_nFd, QSocketNotifier::Exception, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [onChange = std::move(onChange)] { onChange(); });
}

CMountTableWatch::~CMountTableWatch()
{
    // The notifier is deleted before the descriptor it watches is closed.
    delete m_pNotifier;
    if (m_nFd >= 0)
        close(m_nFd);
}
