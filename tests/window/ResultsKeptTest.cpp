// A run never loses results without saying so: a Start that fails before it
// measures leaves the results on view and in the document as they were, and
// a cancelled run's results are marked partial beside Start and in the file.
#include "tests/window/RunControlSupport.h"

#include "document/RunResults.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TmpfsDisk.h"

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace runtest {
namespace {

class ResultsKeptTest : public RunControlTest
{
protected:
    // Results of an earlier run: 4 KiB and 8 KiB written and read.
    void ShowEarlierResults()
    {
        for (int r : {3, 4}) {
            m_doc.rates[r].writebps = m_doc.rates[r].readbps = 100'000'000u * static_cast<uint64_t>(r);
            m_doc.rates[r].writeiops = m_doc.rates[r].readiops = 1'000u * static_cast<uint64_t>(r);
            m_doc.rates[r].flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
        }
        m_doc.maxbps = 400'000'000;
        m_doc.maxiops = 4'000;
        m_doc.context.kernel = "5.10.0-earlier";
        m_view.OnInitialUpdate();
        m_doc.SetModifiedFlag(false);
        m_boxes.clear();
    }
    void ExpectEarlierResults()
    {
        for (int r = 0; r < NUM_TRANSFER_SIZES; ++r) {
            SCOPED_TRACE(r);
            const bool bEarlier = r == 3 || r == 4;
            EXPECT_EQ(m_doc.rates[r].flags, bEarlier ? 15 : 0);
            EXPECT_EQ(m_doc.rates[r].writebps, bEarlier ? 100'000'000u * static_cast<uint64_t>(r) : 0u);
        }
        EXPECT_EQ(m_doc.maxbps, 400'000'000u);
        EXPECT_EQ(m_doc.context.kernel, "5.10.0-earlier");
        EXPECT_FALSE(m_doc.IsModified());
        EXPECT_EQ(m_doc.partial, 0);
        // And on view: the table shows them again.
        EXPECT_EQ(Text(IDC_TABLE_SIZE + 0), "4 KiB");
        EXPECT_EQ(Text(IDC_TABLE_WRITE + 0), "300 MB/s");
        EXPECT_EQ(Text(IDC_TABLE_READ + 1), "400 MB/s");
    }
};

// Targets where the test file cannot be made, real ones: a folder that does
// not exist, a test file name taken by a folder, a file system mounted
// read-only (which even root cannot write to).
TEST_F(ResultsKeptTest, StartThatCannotMakeTheTestFileLeavesTheResultsAsTheyWere)
{
    CTmpfsDisk readOnly(m_scope.Dir() / "read-only");
    const bool bReadOnly = geteuid() == 0 && readOnly.Mount("tarnwick-test").empty() &&
                           mount(nullptr, readOnly.Dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    std::filesystem::create_directories(m_scope.Dir() / "taken" / "benchtst.$$$");
    struct Case
    {
        const char* pszCase;
        std::string strTarget;
    };
    std::vector<Case> cases = {
        {"no such folder", (m_scope.Dir() / "missing").string()},
        {"name taken by a folder", (m_scope.Dir() / "taken").string()},
    };
    if (bReadOnly)
        cases.push_back({"read-only file system", readOnly.Dir()});
    else
        std::printf("read-only tmpfs case left out: mounting needs root\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszCase);
        m_doc.drive = c.strTarget;
        ShowEarlierResults();
        ClickStart();
        ASSERT_TRUE(WaitIdle());
        ASSERT_FALSE(m_boxes.empty());
        EXPECT_EQ(m_boxes[m_boxes.size() - 1].text.rfind("Cannot open file benchtst.$$$.", 0), 0u)
            << m_boxes[m_boxes.size() - 1].text;
        ExpectEarlierResults();
    }
}

TEST_F(ResultsKeptTest, RunCancelledWhileTheFileIsFilledLeavesTheResultsAsTheyWere)
{
    ShowEarlierResults();
    // The first clock reading comes once the file is ready: held there, the
    // run is cancelled before its first phase.
    WorkerGate gate;
    m_clock.SetOnRead([&](const ClockReading&) { gate.Hold(); });
    ClickStart();
    ASSERT_EQ(gate.reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    m_view.Run().Stop();
    ASSERT_TRUE(WaitIdle());
    ExpectEarlierResults();
}

// Cancelled after its first phase: the write of 4 KiB is all it measured of
// 4 KiB and 8 KiB.
TEST_F(ResultsKeptTest, CancelledRunMarksItsResultsPartialBesideStartAndInTheFile)
{
    ShowEarlierResults();
    // With the fake clock a phase reads it seven times (two to find the
    // change of second, one per pass, one at the end): the ninth reading
    // is in the second phase, after the first was posted.
    WorkerGate gate;
    std::atomic<int> nReadings{0};
    m_clock.SetOnRead([&](const ClockReading&) {
        if (++nReadings >= 9)
            gate.Hold();
    });
    ClickStart();
    ASSERT_EQ(gate.reached.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(PumpUntil([this] { return !Text(IDC_TABLE_WRITE + 0).empty(); }));
    ClickStart();   // Cancel
    ASSERT_TRUE(WaitIdle());
    m_clock.SetOnRead({});

    EXPECT_EQ(m_doc.rates[3].flags, RATE_WRITEBPS | RATE_WRITEIOPS);
    EXPECT_EQ(m_doc.rates[4].flags, 0);
    EXPECT_EQ(m_doc.partial, 1);
    EXPECT_TRUE(m_doc.IsModified());
    // First on the line beside Start, before what the device counters say.
    EXPECT_EQ(Text(IDC_EVIDENCE).rfind("Partial results: the run was cancelled before it measured every size.", 0), 0u)
        << Text(IDC_EVIDENCE);
    EXPECT_TRUE(Item(IDC_EVIDENCE)->isVisibleTo(&m_view));

    // The saved file says so after everything else; read back, so does the document.
    const std::string strPath = (m_scope.Dir() / "cancelled.bmk").string();
    ASSERT_TRUE(m_doc.OnSaveDocument(strPath.c_str()));
    const std::string text = ReadFile(strPath);
    EXPECT_NE(text.find("  <partial>true</partial>\r\n</benchmark>"), std::string::npos) << text;
    CBenchDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(strPath.c_str()));
    EXPECT_EQ(reread.partial, 1);

    // A whole run clears the mark, and its file has none.
    ClickStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_doc.partial, 0);
    EXPECT_EQ(Text(IDC_EVIDENCE).find("Partial"), std::string::npos) << Text(IDC_EVIDENCE);
    ASSERT_TRUE(m_doc.OnSaveDocument(strPath.c_str()));
    EXPECT_EQ(ReadFile(strPath).find("<partial>"), std::string::npos);
}

}
}
