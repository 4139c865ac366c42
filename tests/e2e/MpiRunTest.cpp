// tarnwick-mpi under mpirun on this machine: three ranks as one run, a rank
// that cannot start, a stop sent to the launcher, and the history refused
// on the ranks. Skipped with the reason where MPI was not found at build
// time or mpirun is missing.
#include "ProgramRunner.h"

#include "history/HistoryLibrary.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace e2e;

namespace {

constexpr int RANKS = 3;
const char MPIRUN[] = "/usr/bin/mpirun";

std::vector<std::string> Launcher(int nRanks)
{
    // Root in CI, one machine: OpenMPI must be told both.
    return {MPIRUN, "--allow-run-as-root", "--oversubscribe", "-n", std::to_string(nRanks)};
}

// OpenMPI's libraries, and the plugins they load and unload, keep memory to
// the end that the sanitizer build's leak check cannot tell from ours (the
// frames of an unloaded plugin have no name): the ranks run without the
// leak check there, with every other check of that build.
EnvChanges MpiEnvironment(std::vector<std::string> set = {})
{
    const char* pszOptions = std::getenv("ASAN_OPTIONS");
    std::string strOptions = pszOptions ? pszOptions : "";
    set.push_back("ASAN_OPTIONS=" + strOptions + (strOptions.empty() ? "" : ":") + "detect_leaks=0");
    // Ranks on one machine copy through shared memory without reading each
    // other's memory, which a container may forbid.
    set.push_back("OMPI_MCA_btl_vader_single_copy_mechanism=none");
    return {{}, set};
}

class MpiRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifndef TARNWICK_MPI_PROGRAM
        GTEST_SKIP() << "MPI was not found when the build was configured: tarnwick-mpi is not built";
#else
        if (access(MPIRUN, X_OK) != 0)
            GTEST_SKIP() << MPIRUN << " is missing (make deps installs openmpi-bin)";
        ProgramUnderTest() = TARNWICK_MPI_PROGRAM;
#endif
    }
    void TearDown() override { ProgramUnderTest() = TARNWICK_PROGRAM; }

    // A test of 4 KiB and 8 KiB on a 1 MiB file, each rank in dir/rN.
    std::filesystem::path WriteTest(const std::filesystem::path& dir, int nFolders)
    {
        for (int r = 0; r < nFolders; ++r)
            std::filesystem::create_directory(dir / ("r" + std::to_string(r)));
        BmkSettings settings;
        settings.drive = (dir / "r%r").string();
        settings.iosize2 = 8192;
        settings.filesize = 1u << 20;
        settings.queuedepth = 4;
        const std::filesystem::path path = dir / "test.bmk";
        WriteFile(path, BmkText(settings));
        return path;
    }
};

int CheckRanks(const std::filesystem::path& json, std::string& strWhy)
{
    const std::filesystem::path errors = json.parent_path() / "errors.txt";
    const std::string command = std::string("'") + TARNWICK_PYTHON + "' '" + TARNWICK_SOURCE_DIR +
                                "/tests/e2e/check_ranks.py' '" + json.string() + "' " + std::to_string(RANKS) +
                                " 2>'" + errors.string() + "'";
    const int nStatus = std::system(command.c_str());
    strWhy = ReadFile(errors);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

}

// Three ranks, each in its own folder (%r), as one run: a test file per
// rank, one results file written by the first, its JSON naming three ranks
// whose bytes add up to the aggregate.
TEST_F(MpiRun, ThreeRanksMeasureAsOneAndTheFirstWritesTheResults)
{
    CTempDir dir;
    CTempDir home;   // the history every rank would record in
    const std::string library = (home.Path() / "history.sqlite").string();
    const std::filesystem::path test = WriteTest(dir.Path(), RANKS);
    const ProgramResult result = RunProgram({"-f", test.string(), "-x", "-k", "-o", "all.json"}, dir.Path(), 120, {},
                                            MpiEnvironment({"TARNWICK_HISTORY=" + library}), Launcher(RANKS));
    ASSERT_TRUE(result.bEnded);
    EXPECT_EQ(result.nStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
    for (int r = 0; r < RANKS; ++r)
        EXPECT_EQ(SortedNames(dir.Path() / ("r" + std::to_string(r))), std::vector<std::string>{"benchtst.$$$"}) << r;
    // The test, its results and log, and nothing from the other ranks.
    EXPECT_EQ(SortedNames(dir.Path()), (std::vector<std::string>{"all.json", "r0", "r1", "r2", "stderr.txt",
                                                                  "stdout.txt", "test.bmk", "test.log"}));
    const std::string saved = ReadFile(test);
    EXPECT_NE(saved.find("<drive>" + (dir.Path() / "r%r").string() + "</drive>"), std::string::npos);
    EXPECT_NE(saved.find("<hosts>"), std::string::npos);
    // One printed table: the first rank's.
    size_t nTables = 0;
    for (size_t at = result.out.find("Results for test.bmk"); at != std::string::npos;
         at = result.out.find("Results for test.bmk", at + 1))
        ++nTables;
    EXPECT_EQ(nTables, 1u) << result.out;
    std::string strWhy;
    EXPECT_EQ(CheckRanks(dir.Path() / "all.json", strWhy), 0) << strWhy;
    // One run in the history, the first rank's, holding the saved file.
    CHistoryLibrary history;
    ASSERT_TRUE(history.Open(library, false)) << history.LastError();
    EXPECT_EQ(history.Count(), 1);
    std::string kept;
    EXPECT_TRUE(history.LoadText(history.LastRunOf((dir.Path() / "r%r").string()), kept));
    EXPECT_EQ(kept, saved);
}

// One rank's folder is missing: every rank ends at once, the first says
// which rank on which host could not start, nothing is left behind and
// nothing is saved.
TEST_F(MpiRun, ARankThatCannotStartEndsTheRunNamingItself)
{
    CTempDir dir;
    const std::filesystem::path test = WriteTest(dir.Path(), RANKS);
    std::filesystem::remove(dir.Path() / "r1");
    const std::string before = ReadFile(test);
    // Bounded: a rank left waiting for the others fails the test.
    const ProgramResult result =
        RunProgram({"-f", test.string(), "-x", "-o", "all.json"}, dir.Path(), 10, {}, MpiEnvironment(), Launcher(RANKS));
    ASSERT_TRUE(result.bEnded) << "the ranks did not end within 10 s";
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
    char szHost[256] = {};
    gethostname(szHost, sizeof szHost - 1);
    EXPECT_NE(result.out.find(std::string("Rank 1 on ") + szHost + ": "), std::string::npos) << result.out;
    EXPECT_TRUE(SortedNames(dir.Path() / "r0").empty());
    EXPECT_TRUE(SortedNames(dir.Path() / "r2").empty());
    EXPECT_EQ(ReadFile(test), before);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "all.json"));
}

// SIGTERM to the launcher reaches every rank: the run stops together and
// the first rank saves what was measured, marked partial.
TEST_F(MpiRun, AStopSentToTheLauncherStopsEveryRankAndTheFirstSaves)
{
    CTempDir dir;
    const std::filesystem::path test = WriteTest(dir.Path(), RANKS);
    const auto onStarted = [&](pid_t pid) {
        // Once the first size's read phase is measured: the log says so.
        for (int i = 0; i < 300 && ReadFile(dir.Path() / "stdout.txt").find("4 KiB") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, SIGTERM);
    };
    const ProgramResult result = RunProgram({"-f", test.string(), "-x"}, dir.Path(), 60, onStarted,
                                            MpiEnvironment({"TARNWICK_TEST_PHASE_SECONDS=2"}), Launcher(RANKS));
    ASSERT_TRUE(result.bEnded);
    EXPECT_NE(result.nStatus, 0);
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
    const std::string saved = ReadFile(test);
    EXPECT_NE(saved.find("<partial>true</partial>"), std::string::npos) << result.out;
    EXPECT_NE(saved.find("<iosize>4096</iosize>"), std::string::npos);
    EXPECT_NE(result.out.find("Testing stopped by user."), std::string::npos) << result.out;
    for (int r = 0; r < RANKS; ++r)
        EXPECT_TRUE(SortedNames(dir.Path() / ("r" + std::to_string(r))).empty()) << r;
}

// The history is one computer's and a job's ranks run on many: its
// commands, and -c last, are refused on every rank before anything runs.
TEST_F(MpiRun, TheHistoryIsRefusedOnTheRanks)
{
    CTempDir dir;
    const std::filesystem::path test = WriteTest(dir.Path(), 2);
    const std::string before = ReadFile(test);
    const struct
    {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"-l"}, "Error: -l reads this computer's history: run it with tarnwick or tarnwick-run, not on the ranks of "
                 "a job."},
        {{"-f", test.string(), "-x", "-c", "last"},
         "Error: -c last compares with this computer's history: in a job of many ranks, name a result file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ProgramResult result =
            RunProgram(c.args, dir.Path(), 30, {}, MpiEnvironment({"TARNWICK_HISTORY=" + (dir.Path() / "h").string()}),
                       Launcher(2));
        ASSERT_TRUE(result.bEnded);
        EXPECT_EQ(result.nStatus, 1);
        EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
        EXPECT_TRUE(SortedNames(dir.Path() / "r0").empty());
    }
    EXPECT_EQ(ReadFile(test), before);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "h"));
}
