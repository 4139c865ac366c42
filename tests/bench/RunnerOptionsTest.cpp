// The console runner's command line.
#include "RunnerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the arguments by value so the strings outlive the parse and their buffers can be handed
// over as the writable char pointers ParseRunnerOptions receives.
bool Parse(std::vector<std::string> args, RunnerOptions& options, std::string& strError)
{
    // The program name goes first, as in main's argv, and before any pointer is taken, because
    // inserting moves the strings and would leave earlier pointers dangling.
    args.insert(args.begin(), "tarnwick-runner");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    return ParseRunnerOptions(static_cast<int>(argv.size()), argv.data(), options, strError);
}

}

// Every option reaches its field; the phase length defaults to four seconds.
TEST(RunnerOptions, OptionsReachTheirFields)
{
    RunnerOptions options;
    std::string strError;
    ASSERT_TRUE(Parse({}, options, strError));
    EXPECT_EQ(options.nPhaseSeconds, 4u);

    // The flags such as --direct and --keep take no value, so every other token here is the value
    // of the option just before it.
    ASSERT_TRUE(Parse({"--target", "/mnt/x",    "--sizes",         "8KiB-64KiB", "--file",    "1GiB", "--qd",
                       "32",       "--direct",  "--write-through", "--verify",   "--pattern", "7",    "--phase",
                       "10",       "--backend", "threads",         "--keep",     "--machine", "--access", "random",
                       "--seed",   "4294967295", "--workers", "64"},
                      options, strError))
        << strError;
    EXPECT_EQ(options.strTarget, "/mnt/x");
    // Sizes arrive as row indices, not bytes: 8KiB gives row 4 and 64KiB row 7, three rows for
    // three doublings.
    EXPECT_EQ(options.nFirstSize, 4);
    EXPECT_EQ(options.nLastSize, 7);
    EXPECT_EQ(options.nFileSize, 1ull << 30);
    EXPECT_EQ(options.nQueueDepth, 32u);
    EXPECT_TRUE(options.bDirect && options.bWriteThrough && options.bVerify && options.bKeep && options.bMachine);
    EXPECT_EQ(options.nPattern, 7);
    EXPECT_EQ(options.nPhaseSeconds, 10u);
    EXPECT_EQ(options.backend, IoBackend::Threads);
    EXPECT_EQ(options.access, AccessOrder::Random);
    // The top of the seed range the error texts state must come through whole.
    EXPECT_EQ(options.nSeed, 4294967295u);
    EXPECT_EQ(options.nWorkers, 64u);
}

// What is refused, and the message that says why.
TEST(RunnerOptions, BadValuesAreRefusedWithTheirReason)
{
    // "5s" shows that a number with trailing letters is refused, and "--fast 1" shows that an
    // unknown option is reported before its value is looked at.
    const struct
    {
        std::vector<std::string> args;
        const char* pszError;
    } cases[] = {
        {{"--phase", "3"}, "--phase: \"3\" is not a phase length from 4 to 3600 seconds"},
        {{"--phase", "3601"}, "--phase: \"3601\" is not a phase length from 4 to 3600 seconds"},
        {{"--phase", "5s"}, "--phase: \"5s\" is not a phase length from 4 to 3600 seconds"},
        {{"--phase"}, "--phase needs a value"},
        {{"--qd", "0"}, "--qd: \"0\" is not a queue depth from 1 to 256"},
        {{"--pattern", "13"}, "--pattern: \"13\" is not a pattern from 0 to 12"},
        {{"--file", "0"}, "--file: \"0\" is not a file size"},
        {{"--sizes", "3KiB"}, "--sizes: \"3KiB\" is not a range of transfer sizes (512B .. 64MiB, such as 4KiB-1MiB)"},
        {{"--backend", "aio"}, "--backend: \"aio\" is not auto, io_uring or threads"},
        {{"--access", "zigzag"}, "--access: \"zigzag\" is not sequential or random"},
        {{"--seed", "-1"}, "--seed: \"-1\" is not a seed from 0 to 4294967295"},
        {{"--seed", "4294967296"}, "--seed: \"4294967296\" is not a seed from 0 to 4294967295"},
        {{"--workers", "0"}, "--workers: \"0\" is not a number of workers from 1 to 64"},
        {{"--workers", "65"}, "--workers: \"65\" is not a number of workers from 1 to 64"},
        {{"--target"}, "--target needs a value"},
        {{"--fast"}, "unknown option --fast"},
        {{"--fast", "1"}, "unknown option --fast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        RunnerOptions options;
        std::string strError;
        EXPECT_FALSE(Parse(c.args, options, strError));
        EXPECT_EQ(strError, c.pszError);
    }
    RunnerOptions options;
    // The error starts non-empty so the test proves --help clears it: help returns false, as a
    // failure does, but with no message.
    std::string strError = "x";
    EXPECT_FALSE(Parse({"--help"}, options, strError));
    EXPECT_TRUE(strError.empty());
}
