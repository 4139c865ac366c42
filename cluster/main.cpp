// tarnwick-mpi: a saved test run on every rank of an MPI job as one run
// (mpirun -n N tarnwick-mpi -f test.bmk -o all.json, or under srun). Each
// rank tests its own target (the file's drive with %h and %r replaced) with
// its own test file; every phase starts at a barrier; the first rank writes
// the results of all, the others only their run log where -g asks.
#include "cluster/MpiPhaseGroup.h"
#include "console/CommandLine.h"
#include "console/HistoryOptions.h"
#include "console/StartUp.h"
#include "console/UnattendedRun.h"
#include "console/VersionInfo.h"
#include "document/ContextLines.h"
#include "document/RankHosts.h"
#include "engine/BenchmarkThread.h"
#include "platform/base/MessageBox.h"
#include "util/CommandLineOptions.h"
#include "util/MessageOutput.h"

#include <mpi.h>

#include <cstdio>
#include <string>

namespace {

// Every rank at the same point: a rank that cannot start stops them all,
// and each says which rank, on which host, and why.
std::string AgreeToStart(CMpiPhaseGroup& group, bool bReady, const std::string& strWhy)
{
    if (group.AnyOf(bReady ? 0u : 1u) == 0)
        return {};
    return group.Failures(!bReady, strWhy.empty() ? "it could not start" : strWhy);
}

// The first rank's results name every rank's host, target and context.
void CompleteResults(CMpiPhaseGroup& group, CBenchDoc& doc)
{
    RankHost mine;
    mine.nRank = group.Rank();
    mine.strHost = group.Host();
    mine.strTarget = doc.drive;
    mine.contextLines = ContextLines(doc.context);
    std::vector<RankHost> hosts = group.GatherHosts(mine);
    if (group.Rank() == 0)
        doc.hosts = std::move(hosts);
}

int RunRank(CMpiPhaseGroup& group, int argc, char** argv)
{
    // The option texts point into argv, which lives as long as main.
    if (!ReadCommandLine(argc, argv, true) || !RefuseHistoryOnRanks())
        return GetQuitExitCode();
    // Each rank's own log, where one is asked for: %h and %r apply to it too.
    static std::string s_strLog;
    if (g_pCommandLineOptions->pszLogFile) {
        s_strLog = RankTarget(g_pCommandLineOptions->pszLogFile, group.Host(), group.Rank());
        g_pCommandLineOptions->pszLogFile = s_strLog.c_str();
    }
    UnattendedRunOptions options;
    options.strProgramVersion = GetVersionText();
    options.bWritesResults = group.Rank() == 0;
    options.targetOf = [&group](const std::string& strDrive) {
        return RankTarget(strDrive, group.Host(), group.Rank());
    };
    options.adjustRun = [&group](BenchRun& run) { run.pGroup = &group; };
    options.agreeToStart = [&group](bool bReady, const std::string& strWhy) {
        return AgreeToStart(group, bReady, strWhy);
    };
    options.completeResults = [&group](CBenchDoc& doc) { CompleteResults(group, doc); };
    CUnattendedRun run(std::move(options));
    return run.Execute();
}

}

int main(int argc, char** argv)
{
    // The run's worker thread makes the group's calls while the main
    // thread waits for its events: never two at once.
    int nProvided = 0;
    if (MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &nProvided) != MPI_SUCCESS) {
        std::fputs("tarnwick-mpi: MPI could not be started.\n", stderr);
        return 1;
    }
    if (nProvided < MPI_THREAD_SERIALIZED) {
        std::fputs("tarnwick-mpi: this MPI library cannot be called from the run's worker thread.\n", stderr);
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
    KeepRunningWithoutReader();
    SetMessageBoxHandler(AnswerOnStandardError);
    MessageOutput output;
    output.pfnUsageBox = PrintUsageText;
    SetMessageOutput(std::move(output));
    int nStatus = 0;
    {
        CMpiPhaseGroup group(MPI_COMM_WORLD, ThisHostName());
        nStatus = RunRank(group, argc, argv);
    }
    MPI_Finalize();
    return nStatus;
}
