// A run in the window is kept in the results library with what the form
// shows; switched off, nothing is kept; a library that cannot take the runs
// is said in one box for the whole session, never failing a run.
#include "tests/window/RunControlSupport.h"

#include "history/HistoryLibrary.h"
#include "history/HistoryPath.h"
#include "window/ControlIds.h"

#include <cstdlib>
#include <filesystem>

namespace runtest {
namespace {

class HistoryRecordTest : public RunControlTest
{
protected:
    void SetUp() override
    {
        RunControlTest::SetUp();
        m_strLibrary = (m_scope.Dir() / "library" / "history.sqlite").string();
        setenv(HISTORY_ENVIRONMENT, m_strLibrary.c_str(), 1);
    }
    void TearDown() override
    {
        RunControlTest::TearDown();
        setenv(HISTORY_ENVIRONMENT, "off", 1);
    }
    void RunOnce()
    {
        ClickStart();
        ASSERT_TRUE(WaitIdle());
    }
    std::vector<HistoryRun> Runs()
    {
        std::vector<HistoryRun> runs;
        CHistoryLibrary library;
        if (library.Open(m_strLibrary, false))
            library.List({}, runs);
        return runs;
    }
    std::string m_strLibrary;
};

}

TEST_F(HistoryRecordTest, ARunIsKeptWithTheFormsDescriptionUnlessRecordingIsOff)
{
    // As the main frame wires it: a save takes the description from the form.
    m_doc.m_pfnUpdateFromForm = [this](CBenchDoc& doc) { doc.description = m_view.GetDescriptionText(); };
    m_view.SetDlgItemText(IDC_DESCRIPTION, "typed before the run");
    RunOnce();
    std::vector<HistoryRun> runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].description, "typed before the run");
    EXPECT_EQ(runs[0].target, m_scope.Dir().string());
    EXPECT_EQ(runs[0].nFirstSize, 4096u);
    EXPECT_EQ(runs[0].nLastSize, 8192u);
    EXPECT_TRUE(m_boxes.empty());

    bool bRecords = false;
    m_view.Run().SetRecordsHistory([&bRecords] { return bRecords; });
    RunOnce();
    EXPECT_EQ(Runs().size(), 1u) << "switched off in the window";
    bRecords = true;
    setenv(HISTORY_ENVIRONMENT, "off", 1);
    RunOnce();
    setenv(HISTORY_ENVIRONMENT, m_strLibrary.c_str(), 1);
    EXPECT_EQ(Runs().size(), 1u) << "switched off in the environment";
    RunOnce();
    EXPECT_EQ(Runs().size(), 2u);
}

TEST_F(HistoryRecordTest, ALibraryThatCannotTakeRunsIsSaidInOneBoxForTheSession)
{
    std::filesystem::create_directories(m_strLibrary);   // a folder where the file should be
    RunOnce();
    RunOnce();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.rfind("The run was not recorded in the history (" + m_strLibrary + ": ", 0), 0u)
        << m_boxes[0].text;
    EXPECT_EQ(Text(IDC_TABLE_WRITE + 0).empty(), false) << "the run's results are shown all the same";
    EXPECT_TRUE(m_doc.IsModified());
}

}
