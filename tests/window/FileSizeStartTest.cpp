// A result file may hold a file size the File Size list does not offer
// (0, 4095 bytes, a size edited by hand): Start refuses it and says so,
// before the results on view are cleared or a test file is made.
#include "RunControlSupport.h"

#include "document/BenchTables.h"

#include <QComboBox>

#include <cstdint>
#include <string>

using namespace runtest;

namespace {

const uint64_t UNLISTED_SIZES[] = {
    0, 1, 4095, 65535, 65537, 3 * 65536, 100000000, uint64_t{1} << 36, ~uint64_t{0},
};

std::string Refusal(uint64_t nFileSize)
{
    return "The file size of " + std::to_string(nFileSize) +
           " bytes is not one of the listed sizes (a power of two from 64 KiB to 32 GiB).";
}

}

TEST(FileSizeList, OnlyTheTwentyPowersOfTwoFrom64KiBTo32GiBAreListed)
{
    for (int i = 0; i < NUM_FILE_SIZES; ++i) {
        SCOPED_TRACE(g_FileSizeLabels[i]);
        EXPECT_TRUE(IsListedFileSize(FileSizeAt(i)));
    }
    for (uint64_t nSize : UNLISTED_SIZES) {
        SCOPED_TRACE(nSize);
        EXPECT_FALSE(IsListedFileSize(nSize));
    }
}

TEST_F(RunControlTest, StartRefusesAFileSizeTheListDoesNotOfferAndKeepsTheResults)
{
    m_view.OnInitialUpdate();
    for (uint64_t nSize : UNLISTED_SIZES) {
        SCOPED_TRACE(nSize);
        m_boxes.clear();
        m_doc.filesize = nSize;
        RateEntry& row = m_doc.rates[3];
        row.writebps = 4096000;
        row.writeiops = 1000;
        row.flags = RATE_WRITEBPS | RATE_WRITEIOPS;
        m_view.OnUpdate();
        const std::string shown = Text(IDC_TABLE_WRITE);
        EXPECT_FALSE(shown.empty());

        ClickStart();
        EXPECT_FALSE(m_view.IsRunning());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, Refusal(nSize) + "\nPlease choose a file size from the list.");
        EXPECT_EQ(m_boxes[0].type, MB_ICONERROR);
        // Nothing was cleared, made or greyed.
        EXPECT_EQ(row.flags, RATE_WRITEBPS | RATE_WRITEIOPS);
        EXPECT_EQ(Text(IDC_TABLE_WRITE), shown);
        EXPECT_FALSE(std::filesystem::exists(TestFilePath()));
        EXPECT_EQ(Text(IDC_START), "&Start");
        EXPECT_TRUE(Item(IDC_START)->isEnabled());
        ExpectSettingsEnabled(true, true);
        EXPECT_EQ(m_doc.filesize, nSize);
    }
    // A size chosen in the list runs.
    m_boxes.clear();
    qobject_cast<QComboBox*>(Item(IDC_FILESIZE))->setCurrentIndex(0);
    emit qobject_cast<QComboBox*>(Item(IDC_FILESIZE))->activated(0);
    EXPECT_EQ(m_doc.filesize, 65536u);
    ClickStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].text;
    EXPECT_EQ(m_doc.rates[3].flags, 15);
}

// Unattended, the refusal goes to the run log (and standard output) and the
// program ends without running, so nothing is saved over the file.
TEST_F(RunControlTest, UnattendedRunWithAFileSizeTheListDoesNotOfferEndsWithoutRunning)
{
    m_scope.options.bUnattended = 1;
    m_doc.SetPathName((m_scope.Dir() / "t.bmk").string());
    m_doc.filesize = 4095;
    testing::internal::CaptureStdout();
    m_view.OnInitialUpdate();   // posts Start to itself
    ASSERT_TRUE(PumpUntil([this] { return !m_frame.commands.empty(); }));
    PumpUntil([] { return false; }, 200);   // nothing else follows
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_frame.commands, std::vector<uint32_t>{ID_APP_EXIT});
    EXPECT_TRUE(m_boxes.empty());
    const std::string line = Refusal(4095) + " Test aborted.";
    EXPECT_NE(ReadFile(m_scope.Dir() / "t.log").find("Running t.bmk....\r\n" + line + "\r\n"), std::string::npos);
    EXPECT_NE(out.find(line + "\n"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(TestFilePath()));
    EXPECT_FALSE(m_view.IsRunning());
}
