// Result files made by hand or by someone else, given to the real program
// without a display: what they hold is printed as data, never acted on by
// the terminal; values no run could have made are not shown as rates; a
// test file size the list does not offer runs nothing; a damaged XML file
// says so.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace e2e;

namespace {
// Run once with tarnwick -x and once with tarnwick-run.
class HostileResultFile : public UnattendedProgram
{
};
}

namespace {

// The program's settings and recent files go to the test's own folders.
EnvChanges PrivateHome(const CTempDir& dir)
{
    return EnvChanges{{}, {"HOME=" + dir.Path().string(), "XDG_CONFIG_HOME=" + (dir.Path() / "config").string()}};
}

// What a terminal would act on: C0 controls but line ends, DEL, and the C1
// controls in UTF-8 (C2 80 .. C2 9F). Empty when there is none.
std::string ControlsIn(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool bC1 = b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((b < 0x20 && b != '\n') || b == 0x7F || bC1)
            return "byte " + std::to_string(b) + " at " + std::to_string(i) + ": " + text.substr(0, i + 1);
    }
    return {};
}

// A ".bmk" archive of version 3.00, as older versions wrote them: drive E,
// the description as given, the 4 KiB row measured in the second list.
std::string ArchiveBmk(const std::string& description)
{
    std::string b;
    auto byte = [&b](unsigned v) { b += static_cast<char>(v & 0xFF); };
    auto word = [&](unsigned v) { byte(v), byte(v >> 8); };
    auto dword = [&](uint32_t v) { word(v & 0xFFFF), word(v >> 16); };
    auto qword = [&](uint64_t v) { dword(static_cast<uint32_t>(v)), dword(static_cast<uint32_t>(v >> 32)); };
    auto str = [&](const std::string& s) { byte(static_cast<unsigned>(s.size())), b += s; };
    byte('e'), word(0), word(0), dword(0), word(0x0403), str(description), word(0);
    dword(0), str(""), str(""), dword(3), dword(0), str("30");
    dword(8), dword(8), qword(65536);   // 4 KiB only, a 64 KiB file
    word(8);
    for (uint64_t q : {0, 0, 0, 0, 0, 0, 4096000, 8192000})
        qword(q);
    return b;
}

// An XML result file of the 4 KiB row with the given target and rates.
std::string XmlBmk(const std::string& drive, const std::string& writebps, uint64_t filesize = 65536)
{
    BmkSettings settings;
    settings.drive = "@";   // the target as given, references and all
    settings.filesize = filesize;
    std::string text = BmkText(settings);
    text.replace(text.find("<drive>@</drive>"), 16, "<drive>" + drive + "</drive>");
    const std::string rates = "  <rates>\r\n    <rate>\r\n      <iosize>4096</iosize>\r\n      <writebps>" + writebps +
                              "</writebps>\r\n      <writeiops>1000</writeiops>\r\n"
                              "      <readbps>8192000</readbps>\r\n      <readiops>2000</readiops>\r\n"
                              "    </rate>\r\n  </rates>\r\n";
    text.replace(text.find("  <rates/>\r\n"), 12, rates);
    return text;
}

}

// Two files compared without a display: the file's name and target and the
// reference's description carry ESC [ 2 J, a BEL, C1 controls, a tab and a
// line break. Each is printed as a visible escape on its line; accents stay.
// A rate of -1 is not printed as 18446744.07 TB/s but as not measured.
TEST(CompareWithoutDisplay, ComparisonPrintsControlsFromTheFilesAsEscapes)
{
    CTempDir dir;
    const std::string name = "run\x1b[2J\x07\xc3\xa9.bmk";
    WriteFile(dir.Path() / name, XmlBmk("/srv/\xc2\x9b"
                                        "2J&#9;x&#10;y\xc3\xa9",
                                        "-1"));
    WriteFile(dir.Path() / "ref.bmk", ArchiveBmk("old \x1b[2J\x07 disk\x9b"));

    const ProgramResult run = RunProgram({"-f", name, "-c", "ref.bmk"}, dir.Path(), 60, {}, PrivateHome(dir));
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(ControlsIn(run.out), "");
    EXPECT_EQ(ControlsIn(run.err), "");
    EXPECT_NE(run.out.find("Results for run\\x1b[2J\\x07\xc3\xa9.bmk (/srv/\\u009b2J\\x09x\\x0ay\xc3\xa9):\n"),
              std::string::npos)
        << run.out;
    // The archive's 8-bit text is read as Windows-1252: 0x9B is a quote mark.
    EXPECT_NE(run.out.find("Description: old \\x1b[2J\\x07 disk\xe2\x80\xba\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("18446744"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("8.19 MB/s"), std::string::npos) << run.out;   // the sound read rate
}

// An unattended run of such a file: its name and missing target reach the
// log lines printed on standard output as escapes.
TEST_P(HostileResultFile, UnattendedRunPrintsTheFilesNameAndTargetAsEscapes)
{
    CTempDir dir;
    const std::string name = "run\x1b]0;owned\x07.bmk";
    const std::string original = XmlBmk("/gone/\xc2\x9b"
                                        "2J&#10;x",
                                        "4096000");
    WriteFile(dir.Path() / name, original);

    const ProgramResult run = RunProgram({"-f", name, "-x"}, dir.Path(), 60, {}, PrivateHome(dir));
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(ControlsIn(run.out), "");
    EXPECT_EQ(ControlsIn(run.err), "");
    EXPECT_NE(run.out.find("Running run\\x1b]0;owned\\x07.bmk...."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("/gone/\\u009b2J\\x0ax"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Test aborted."), std::string::npos) << run.out;
    // The file keeps its data as it is.
    EXPECT_EQ(ReadFile(dir.Path() / name), original);
}

// A test file size the list does not offer runs nothing and saves nothing;
// the log says which size, no test file is left, and the status is 1, as
// for any run that never started.
TEST_P(HostileResultFile, UnattendedRunRefusesAFileSizeTheListDoesNotOffer)
{
    for (uint64_t nSize : {uint64_t{0}, uint64_t{4095}, uint64_t{65537}}) {
        SCOPED_TRACE(nSize);
        CTempDir dir;
        const std::string original = XmlBmk(dir.Path().string(), "4096000", nSize);
        WriteFile(dir.Path() / "t.bmk", original);

        const ProgramResult run = RunProgram({"-f", "t.bmk", "-x"}, dir.Path(), 60, {}, PrivateHome(dir));
        ASSERT_TRUE(run.bEnded) << run.err;
        EXPECT_EQ(run.nStatus, 1) << run.err;
        const std::string line = "The file size of " + std::to_string(nSize) +
                                 " bytes is not one of the listed sizes (a power of two from 64 KiB to 32 GiB). "
                                 "Test aborted.";
        EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << run.out;
        EXPECT_NE(ReadFile(dir.Path() / "t.log").find("Running t.bmk....\r\n" + line + "\r\n"), std::string::npos);
        EXPECT_EQ(run.out.find("Unable to"), std::string::npos) << run.out;
        EXPECT_EQ(ReadFile(dir.Path() / "t.bmk"), original);
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "benchtst.$$$"));
    }
}

// A character reference to no character damages the file: converting it
// says so, not that a newer version made it.
TEST_P(HostileResultFile, DamagedXmlIsNotCalledTheWorkOfANewerVersion)
{
    CTempDir dir;
    std::string text = XmlBmk(dir.Path().string(), "4096000");
    text.replace(text.find("end-to-end test"), 15, "bad &#1; here");
    WriteFile(dir.Path() / "t.bmk", text);

    const ProgramResult run = RunProgram({"-f", "t.bmk", "-o", "t.json"}, dir.Path(), 60, {}, PrivateHome(dir));
    ASSERT_TRUE(run.bEnded) << run.err;
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "Unexpected file format.\nUnable to open t.bmk: no results were exported.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "t.json"));
}

INSTANTIATE_TEST_SUITE_P(Programs, HostileResultFile, ::testing::ValuesIn(UNATTENDED_PROGRAMS), ProgramTestName);
