// The Drive list follows the mounts while the window is open, and a chosen
// mount that has gone or been replaced is refused at Start: real tmpfs
// mounts made and removed during each test.
#include "window/BenchView.h"

#include "document/BenchDoc.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsDisk.h"
#include "tests/window/RunControlSupport.h"
#include "window/ControlIds.h"

#include <QAbstractButton>
#include <QComboBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

class DriveListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting tmpfs needs root";
        m_doc.OnNewDocument();
        m_view.SetDocument(&m_doc);
        // Shares are not asked for their size: the test does not wait on them.
        m_view.SetMountSource([] { return ListMounts(RemoteSizes::NotAsked); });
        m_view.OnInitialUpdate();
    }

    QComboBox* List() { return m_view.findChild<QComboBox*>(QString::number(IDC_DRIVE)); }
    int IndexOf(const std::string& strTarget)
    {
        return List()->findData(QString::fromStdString(strTarget));
    }
    // What a user sees on opening the list.
    void OpenList()
    {
        List()->showPopup();
        List()->hidePopup();
    }
    void Choose(int nIndex)
    {
        List()->setCurrentIndex(nIndex);
        emit List()->activated(nIndex);
    }
    void ClickStart() { qobject_cast<QAbstractButton*>(m_view.GetDlgItem(IDC_START))->click(); }

    CTempDir m_temp;
    CTmpfsDisk m_disk{m_temp.Path() / "disk"};
    CBenchDoc m_doc;
    CBenchView m_view;
    CMessageBoxRecorder m_boxes;
};

#define MOUNT_OR_SKIP(source)                                                                                          \
    if (const std::string error = m_disk.Mount(source); !error.empty()) {                                              \
        GTEST_SKIP() << "cannot mount tmpfs at " << m_disk.Dir() << ": " << error;                                     \
    }

TEST_F(DriveListTest, OpeningTheListShowsMountsMadeAndRemovedSinceItWasFilled)
{
    ASSERT_EQ(IndexOf(m_disk.Dir()), -1);
    MOUNT_OR_SKIP("tarnwick-first");
    OpenList();
    const int nIndex = IndexOf(m_disk.Dir());
    ASSERT_GE(nIndex, 0);
    EXPECT_EQ(List()->itemText(nIndex).toStdString().rfind("(" + m_disk.Dir() + ") tarnwick-first, tmpfs", 0), 0u);
    EXPECT_EQ(m_doc.drivecount, List()->count());
    // The document's target stays chosen while the list changes around it.
    const std::string strChosen = m_doc.drive;
    EXPECT_EQ(List()->currentData().toString().toStdString(), strChosen);

    m_disk.Unmount();
    OpenList();
    EXPECT_EQ(IndexOf(m_disk.Dir()), -1);
    EXPECT_EQ(m_doc.drive, strChosen);
    EXPECT_EQ(List()->currentData().toString().toStdString(), strChosen);
    EXPECT_EQ(m_doc.drivecount, List()->count());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DriveListTest, AMountMadeWhileTheWindowIsOpenAppearsWithoutOpeningTheList)
{
    MOUNT_OR_SKIP("tarnwick-first");
    EXPECT_TRUE(runtest::PumpUntil([this] { return IndexOf(m_disk.Dir()) >= 0; }, 5000));
    m_disk.Unmount();
    EXPECT_TRUE(runtest::PumpUntil([this] { return IndexOf(m_disk.Dir()) < 0; }, 5000));
}

TEST_F(DriveListTest, StartRefusesAChosenMountThatHasGoneOrBeenReplaced)
{
    const struct
    {
        const char* pszCase;
        const char* pszRemountSource;   // null: left unmounted
        const char* pszWhy;
    } cases[] = {
        {"gone", nullptr, " is no longer mounted, so a test there would write to the file system underneath it."},
        {"replaced", "tarnwick-second", " now holds another file system than the one listed (tarnwick-first, tmpfs)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        MOUNT_OR_SKIP("tarnwick-first");
        OpenList();
        ASSERT_GE(IndexOf(m_disk.Dir()), 0);
        Choose(IndexOf(m_disk.Dir()));
        ASSERT_EQ(m_doc.drive, m_disk.Dir());
        m_doc.rates[3].writebps = 123'000'000;
        m_doc.rates[3].flags = RATE_WRITEBPS;
        m_doc.SetModifiedFlag(false);

        m_disk.Unmount();
        if (c.pszRemountSource) {
            ASSERT_EQ(m_disk.Mount(c.pszRemountSource), "");
        }
        m_boxes.clear();
        ClickStart();
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, "(" + m_disk.Dir() + ")" + c.pszWhy +
                                       " Nothing was measured; choose the drive again from the Drive list.");
        EXPECT_EQ(m_boxes[0].type, unsigned(MB_ICONEXCLAMATION));
        // Nothing ran: no test file where the mount was, the results as they were.
        EXPECT_FALSE(m_view.IsRunning());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_disk.Dir()) / "benchtst.$$$"));
        EXPECT_EQ(m_doc.rates[3].writebps, 123'000'000u);
        EXPECT_FALSE(m_doc.IsModified());
        if (!c.pszRemountSource) {
            // The gone mount stays chosen, so a second press is refused too,
            // never taken for the folder underneath.
            EXPECT_EQ(List()->currentData().toString().toStdString(), m_disk.Dir());
            ClickStart();
            EXPECT_EQ(m_boxes.size(), 2u);
            EXPECT_FALSE(m_view.IsRunning());
        }
        m_disk.Unmount();
    }
}

}
