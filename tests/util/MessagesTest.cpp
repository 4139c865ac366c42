/*
 * Tests the message routines. Each formats printf-style, cuts its text to its own buffer size, and
 * hands it to the installed output as an information, error or option-error box. Fatal and option
 * errors also request a quit with a code. The quiet flag in the command-line record silences only
 * error boxes. ExitProgram frees both records and stores the exit code.
 */
#include "util/Messages.h"

#include "UtilTestSupport.h"

#include "platform/base/MessageBox.h"
#include "tests/support/MessageBoxRecorder.h"
#include "util/Usage.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Box = CMessageRecorder::Box;

class Messages : public UtilTest
{
protected:
    // Writes the quiet flag of the record the fixture made, so that record must still exist.
    void SetQuiet(bool bQuiet) { g_pCommandLineOptions->bQuiet = bQuiet ? 1 : 0; }
};

// A text of the given length: "0123456789012..." so a cut shows where it fell.
std::string Digits(std::size_t nLength)
{
    // Example: Digits(12) is "012345678901". A cut to 127 ends in '6', since the last index, 126,
    // gives 126 % 10 = 6.
    std::string text;
    for (std::size_t i = 0; i < nLength; ++i)
        text += static_cast<char>('0' + i % 10);
    return text;
}

enum class Routine
{
    Print,
    ShowError,
    ShowInfo,
    Fatal,
    Option
};

void Call(Routine routine, const std::string& text)
{
    // ShowMessage's first argument 1 chooses an error box and 0 an information box. FatalError and
    // OptionError carry quit codes 3 and 1. The "%s" keeps a percent sign in the text from being
    // read as a conversion.
    switch (routine) {
    case Routine::Print:
        PrintMessage("%s", text.c_str());
        break;
    case Routine::ShowError:
        ShowMessage(1, "%s", text.c_str());
        break;
    case Routine::ShowInfo:
        ShowMessage(0, "%s", text.c_str());
        break;
    case Routine::Fatal:
        FatalError(3, "%s", text.c_str());
        break;
    case Routine::Option:
        OptionError(1, "%s", text.c_str());
        break;
    }
}

struct CutCase
{
    const char* pszName;
    Routine routine;
    std::size_t nInput;
    std::string expected;
    Box box;
};

// The limits are 127 characters for printed text and fatal errors, 149 for shown messages and 255
// for option errors. A fatal message gains a line feed only when there is room: 126 digits plus
// the line feed make 127, while 127 digits leave none.
const CutCase CUT_CASES[] = {
    {"print short", Routine::Print, 10, Digits(10), Box::Info},
    {"print cut at 127", Routine::Print, 200, Digits(127), Box::Info},
    {"show 200 cut to 149", Routine::ShowError, 200, Digits(149), Box::Error},
    {"show 149 kept", Routine::ShowError, 149, Digits(149), Box::Error},
    {"show information cut to 149", Routine::ShowInfo, 200, Digits(149), Box::Info},
    {"fatal short gets a line feed", Routine::Fatal, 25, Digits(25) + "\n", Box::Error},
    {"fatal 126 gets the line feed that fits", Routine::Fatal, 126, Digits(126) + "\n", Box::Error},
    {"fatal 127 has no room for the line feed", Routine::Fatal, 127, Digits(127), Box::Error},
    {"fatal 200 cut to 127 without line feed", Routine::Fatal, 200, Digits(127), Box::Error},
    {"option 255 kept", Routine::Option, 255, Digits(255), Box::OptionError},
    {"option 300 cut to 255", Routine::Option, 300, Digits(255), Box::OptionError},
    {"option huge cut to 255", Routine::Option, 100000, Digits(255), Box::OptionError},
    {"empty text", Routine::ShowError, 0, "", Box::Error},
};

TEST_F(Messages, LongTextsAreCutToTheirBufferNeverOverflowed)
{
    for (const CutCase& c : CUT_CASES) {
        SCOPED_TRACE(c.pszName);
        // Recreated for each case because the fatal and option routines free the tables when they
        // quit.
        ASSERT_TRUE(CreateOptionTables());
        m_recorder.Clear();
        Call(c.routine, Digits(c.nInput));
        ASSERT_EQ(m_recorder.Messages().size(), 1u);
        EXPECT_EQ(m_recorder.Messages()[0].box, c.box);
        EXPECT_EQ(m_recorder.Messages()[0].text, c.expected);
    }
}

TEST_F(Messages, FormatsWithPrintfConversions)
{
    ShowMessage(1, "Invalid option -%c %s.", 'h', "x");
    PrintMessage("%d of %u at %5.1f%%", -3, 7u, 42.25);
    EXPECT_EQ(m_recorder.Texts(Box::Error), std::vector<std::string>{"Invalid option -h x."});
    // 42.25 comes out as " 42.2": the width of 5 adds one leading blank, and one decimal is kept.
    EXPECT_EQ(m_recorder.Texts(Box::Info), std::vector<std::string>{"-3 of 7 at  42.2%"});
}

struct QuietCase
{
    const char* pszName;
    Routine routine;
    bool bShownWhenQuiet;
    int nQuitCode;   // -100: no quit request
};

// A fatal error is hidden when quiet but still quits with its code. An option error is shown and
// quits either way.
const QuietCase QUIET_CASES[] = {
    {"show error", Routine::ShowError, false, -100},
    {"show information", Routine::ShowInfo, true, -100},
    {"print", Routine::Print, true, -100},
    {"fatal error silenced but still ends", Routine::Fatal, false, 3},
    {"option error never silenced", Routine::Option, true, 1},
};

TEST_F(Messages, QuietSilencesOnlyErrorBoxes)
{
    for (const QuietCase& c : QUIET_CASES) {
        SCOPED_TRACE(c.pszName);
        for (bool bQuiet : {false, true}) {
            SCOPED_TRACE(bQuiet ? "quiet" : "not quiet");
            ASSERT_TRUE(CreateOptionTables());
            m_recorder.Clear();
            SetQuiet(bQuiet);
            Call(c.routine, "text");
            // One message is expected unless quiet is on and the case is one that quiet hides.
            EXPECT_EQ(m_recorder.Messages().size(), (!bQuiet || c.bShownWhenQuiet) ? 1u : 0u);
            if (c.nQuitCode == -100)
                EXPECT_TRUE(m_recorder.QuitCodes().empty());
            else
                EXPECT_EQ(m_recorder.QuitCodes(), std::vector<int>{c.nQuitCode});
        }
    }
}

TEST_F(Messages, ErrorBoxReadsQuietAtTheMomentOfTheCall)
{
    SetQuiet(true);
    // ErrorBox reads the flag at each call, while InfoBox ignores it.
    ErrorBox("hidden");
    InfoBox("shown while quiet");
    SetQuiet(false);
    ErrorBox("shown again");
    FreeOptionTables();
    // With the record freed there is no flag to read, so the error box is shown.
    ErrorBox("shown without a record");
    EXPECT_EQ(m_recorder.Texts(Box::Error), (std::vector<std::string>{"shown again", "shown without a record"}));
    EXPECT_EQ(m_recorder.Texts(Box::Info), std::vector<std::string>{"shown while quiet"});
}

TEST_F(Messages, ExitProgramFreesBothRecordsAndRecordsTheCode)
{
    ASSERT_FALSE(IsQuitRequested());
    // ExitProgram shows nothing; it only passes code 0 to the quit hook and frees the records.
    ExitProgram(0);
    EXPECT_EQ(g_pOptionTable, nullptr);
    EXPECT_EQ(g_pCommandLineOptions, nullptr);
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(GetQuitExitCode(), 0);
    EXPECT_EQ(m_recorder.QuitCodes(), std::vector<int>{0});
    EXPECT_TRUE(m_recorder.Messages().empty());
    EXPECT_FALSE(IsUnattended()) << "readers work without the record";
    EXPECT_FALSE(KeepTestFile());

    ExitProgram(-1);   // harmless a second time
    EXPECT_EQ(GetQuitExitCode(), -1);
    EXPECT_EQ(m_recorder.QuitCodes(), (std::vector<int>{0, -1}));
}

TEST_F(Messages, ExitProgramForgetsButNeverFreesARecordItDidNotMake)
{
    FreeOptionTables();
    // A record on the stack, which OptionError must drop from the global pointer but not free.
    CommandLineOptions local{};
    local.bQuiet = 1;
    g_pCommandLineOptions = &local;
    OptionError(-1, "Error: -x argument requires -f argument.");
    EXPECT_EQ(g_pCommandLineOptions, nullptr);
    // Quiet is still set, yet the option error was shown, because option errors are never
    // silenced.
    EXPECT_EQ(local.bQuiet, 1);
    EXPECT_EQ(m_recorder.Texts(Box::OptionError), std::vector<std::string>{"Error: -x argument requires -f argument."});
    EXPECT_EQ(GetQuitExitCode(), -1);
}

TEST_F(Messages, WithoutInstalledOutputsTextsGoToTheMessageBoxWithTheirStyle)
{
    CMessageBoxRecorder boxes;
    // With no outputs installed, every text goes to the platform message box with MB_ICONERROR or
    // MB_ICONINFORMATION. The old outputs are restored before the checks, so the fixture's
    // recorder works again.
    MessageOutput oldOutput = SetMessageOutput({});
    ErrorBox("error");
    InfoBox("info");
    ShowMessage(1, "show %d", 1);
    PrintMessage("Password: ");
    ShowUsage(USAGE_SHOW_TEXT);
    OptionError(1, "Too many options.");
    SetMessageOutput(std::move(oldOutput));

    const std::vector<RecordedBox> expected = {
        {"error", MB_ICONERROR},          {"info", MB_ICONINFORMATION},
        {"show 1", MB_ICONERROR},         {"Password: ", MB_ICONINFORMATION},
        {USAGE_TEXT, MB_ICONINFORMATION}, {"Too many options.", MB_ICONERROR},
    };
    EXPECT_EQ(boxes.Boxes(), expected);
    EXPECT_TRUE(IsQuitRequested()) << "the quit request is recorded without an installed hook";
    EXPECT_EQ(GetQuitExitCode(), 1);
}

TEST_F(Messages, RecorderRestoresThePreviousOutputs)
{
    {
        // The inner recorder takes over the outputs for its lifetime and, when destroyed, hands
        // them back to the fixture's recorder.
        CMessageRecorder inner;
        ErrorBox("inner");
        EXPECT_EQ(inner.Texts(Box::Error), std::vector<std::string>{"inner"});
    }
    ErrorBox("outer");
    EXPECT_EQ(m_recorder.Texts(Box::Error), std::vector<std::string>{"outer"});
}

}   // namespace
