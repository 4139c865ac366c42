// tarnwick-run: the unattended run without Qt, and that it runs a test as
// tarnwick -f FILE -x does.
#include "ProgramRunner.h"
#include "tests/support/TmpfsDisk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// The libraries the dynamic loader resolves for the program, as ldd lists them.
std::string LoaderListing(const char* pszProgram)
{
    std::string listing;
    const std::string command = std::string("ldd '") + pszProgram + "' 2>&1";
    std::FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return listing;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pPipe))
        listing += buffer;
    pclose(pPipe);
    return listing;
}

// A line with the measured numbers, dates and times left out, and the units
// they were scaled to: two runs of one test print the same lines.
std::string WithoutNumbers(const std::string& line)
{
    static const std::regex number(R"(\d+(\.\d+)?)");
    static const std::regex rate(R"(# *[KMGT]?i?B/s)");
    static const std::regex time(R"(# *(ns|µs|us|ms|s)\b)");
    static const std::regex size(R"(# *[KMGT]i?B\b)");
    static const std::regex clock(R"(\b(AM|PM)\b)");
    static const std::regex spaces(R"( +)");
    std::string text = std::regex_replace(line, number, "#");
    text = std::regex_replace(text, rate, "#rate");
    text = std::regex_replace(text, time, "#time");
    text = std::regex_replace(text, size, "#size");
    text = std::regex_replace(text, clock, "#");
    return std::regex_replace(text, spaces, " ");
}

std::vector<std::string> LinesWithoutNumbers(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(WithoutNumbers(line));
        pos = end + 1;
    }
    return lines;
}

// The element names of a result file in the order they open and close.
std::vector<std::string> ElementSequence(const std::string& xml)
{
    static const std::regex tag(R"(<(/?[A-Za-z][A-Za-z0-9]*)(/?)>)");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1].str() + (*it)[2].str());
    return names;
}

struct QuickRun
{
    ProgramResult program;
    std::string saved;
    std::string log;
};

// The quick test (one size, one-second phases) with program in dir, from
// the same result file each time, so that the names and paths it prints
// are the same.
QuickRun RunQuickTest(const Program& program, const std::filesystem::path& dir, const std::string& strBmk)
{
    WriteFile(dir / "t.bmk", strBmk);
    std::filesystem::remove(dir / "t.log");
    ProgramUnderTest() = program.pszPath;
    QuickRun run;
    run.program = RunProgram({"-f", "t.bmk", "-x"}, dir, 120, {},
                             {{}, {"HOME=" + dir.string(), "XDG_CONFIG_HOME=" + (dir / "config").string()}});
    ProgramUnderTest() = TARNWICK_PROGRAM;
    run.saved = ReadFile(dir / "t.bmk");
    run.log = ReadFile(dir / "t.log");
    return run;
}

}

// On a server without Qt installed the program still starts: it needs
// nothing of Qt, only the C and C++ runtimes and liburing.
TEST(HeadlessProgram, LinksNoQtLibrary)
{
    const std::string listing = LoaderListing(TARNWICK_RUN_PROGRAM);
    ASSERT_NE(listing.find("libc.so"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Qt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("not found"), std::string::npos) << listing;
    // The window program, for contrast, does need Qt.
    EXPECT_NE(LoaderListing(TARNWICK_PROGRAM).find("libQt6"), std::string::npos);
}

// The same test run by both programs prints the same lines apart from the
// measured numbers, saves the same elements in the same order, logs the
// same lines apart from numbers and times, and ends with the same status.
// On a tmpfs, where no device counters can say otherwise from run to run.
TEST(HeadlessProgram, RunsTheQuickTestAsTheWindowProgramDoes)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    CTempDir dir;
    CTmpfsDisk target(dir.Path() / "target");
    if (const std::string why = target.Mount("tarnwick"); !why.empty())
        GTEST_SKIP() << "cannot mount a tmpfs: " << why;
    BmkSettings settings;
    settings.drive = target.Dir();
    const std::string bmk = BmkText(settings);

    const QuickRun window = RunQuickTest(WINDOW_PROGRAM, dir.Path(), bmk);
    const QuickRun headless = RunQuickTest(HEADLESS_PROGRAM, dir.Path(), bmk);
    ASSERT_TRUE(window.program.bEnded && headless.program.bEnded);
    EXPECT_EQ(window.program.nStatus, 0) << window.program.err;
    EXPECT_EQ(headless.program.nStatus, window.program.nStatus) << headless.program.err;
    EXPECT_EQ(headless.program.err, window.program.err);

    EXPECT_NE(window.program.out.find("Transfer Size"), std::string::npos) << window.program.out;
    EXPECT_EQ(LinesWithoutNumbers(headless.program.out), LinesWithoutNumbers(window.program.out))
        << "tarnwick:\n" << window.program.out << "tarnwick-run:\n" << headless.program.out;
    EXPECT_NE(window.saved.find("<writebps>"), std::string::npos) << window.saved;
    EXPECT_EQ(ElementSequence(headless.saved), ElementSequence(window.saved))
        << "tarnwick:\n" << window.saved << "tarnwick-run:\n" << headless.saved;
    EXPECT_NE(window.log.find("Testing completed sucessfully."), std::string::npos) << window.log;
    EXPECT_EQ(LinesWithoutNumbers(headless.log), LinesWithoutNumbers(window.log));
    EXPECT_FALSE(std::filesystem::exists(target.Dir() + "/benchtst.$$$"));
}
