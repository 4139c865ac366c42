// The phase length in the ".bmk" XML form, and the length a run takes from it.
#include "ArchiveTestSupport.h"
#include "SettingsFileSupport.h"

#include "document/BenchDoc.h"
#include "document/PhaseLength.h"

#include <cstdlib>
#include <cstring>

namespace {

// Sets the test-only switch for the scope, and takes it away again.
class CTestSwitch
{
public:
    explicit CTestSwitch(const char* pszValue)
    {
        if (pszValue)
            setenv(PHASE_SECONDS_TEST_VARIABLE, pszValue, 1);
        else
            unsetenv(PHASE_SECONDS_TEST_VARIABLE);
    }
    ~CTestSwitch() { unsetenv(PHASE_SECONDS_TEST_VARIABLE); }
    CTestSwitch(const CTestSwitch&) = delete;
    CTestSwitch& operator=(const CTestSwitch&) = delete;
};

}

// The default length leaves no trace in the file; another one is written
// after everything else and opens again as it was saved. A new document
// and a file without it have the default.
TEST(PhaseSeconds, SavedAfterTheRestOnlyWhenNotTheDefault)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    const std::string plain = dir.Write("plain.bmk", SettingsFileWith(""));
    CBenchDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(plain.c_str()));
    EXPECT_EQ(doc.phaseseconds, DEFAULT_PHASE_SECONDS);
    const std::string saved = dir.File("saved.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    EXPECT_EQ(ReadFile(saved), SettingsFileWith(""));

    doc.phaseseconds = 10;
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    EXPECT_EQ(ReadFile(saved), SettingsFileWith("  <phaseseconds>10</phaseseconds>\r\n"));
    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(saved.c_str()));
    EXPECT_EQ(back.phaseseconds, 10u);
    EXPECT_EQ(back.rates[3].writebps, 1000u);

    // Opening another file, or a new document, forgets it.
    ASSERT_TRUE(back.OnOpenDocument(plain.c_str()));
    EXPECT_EQ(back.phaseseconds, DEFAULT_PHASE_SECONDS);
    doc.OnNewDocument();
    EXPECT_EQ(doc.phaseseconds, DEFAULT_PHASE_SECONDS);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Whole seconds up to an hour open, shorter ones too (kept and saved back as
// they were; a run takes the default); anything else is a damaged file,
// refused as other bad settings are.
TEST(PhaseSeconds, ReadValuesUpToTheMaximumAndRefusesTheRest)
{
    struct Case
    {
        const char* pszText;
        bool bOpens;
        uint32_t nSeconds;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"1", true, 1},
        {"4", true, 4},
        {" 30 ", true, 30},
        {"3600", true, 3600},
        {"3601", false, 0},
        {"-1", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"2.5", false, 0},
        {"99999999999999999999", false, 0},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.pszText + "\"");
        CMessageBoxRecorder boxes;
        const std::string path =
            dir.Write("p.bmk", SettingsFileWith(std::string("  <phaseseconds>") + c.pszText + "</phaseseconds>\r\n"));
        CBenchDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(path.c_str()), c.bOpens);
        if (c.bOpens) {
            EXPECT_EQ(doc.phaseseconds, c.nSeconds);
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            EXPECT_EQ(boxes.Boxes(), (std::vector<RecordedBox>{{"Unexpected file format.", MB_ICONWARNING}}));
        }
    }
}

// A user's run never has phases under the default nor over the maximum; the
// test-only switch, where it holds whole seconds in range, sets every run's
// length, and is ignored otherwise.
TEST(PhaseSeconds, RunsTakeTheSettingWithinBoundsUnlessTheTestSwitchSaysOtherwise)
{
    struct Case
    {
        const char* pszSwitch;   // null: not set
        uint32_t nSetting;
        uint32_t nRun;
    };
    const Case cases[] = {
        {nullptr, 0, 4},       {nullptr, 1, 4},       {nullptr, 4, 4}, {nullptr, 9, 9},
        {nullptr, 3600, 3600}, {nullptr, 5000, 3600}, {"1", 4, 1},     {"1", 30, 1},
        {"2", 0, 2},           {"0", 9, 9},           {"", 9, 9},      {"-1", 9, 9},
        {"1s", 9, 9},          {"3601", 9, 9},        {"01", 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pszSwitch ? c.pszSwitch : "(not set)") << ", " << c.nSetting);
        CTestSwitch testSwitch(c.pszSwitch);
        EXPECT_EQ(RunPhaseSeconds(c.nSetting), c.nRun);
    }
}
