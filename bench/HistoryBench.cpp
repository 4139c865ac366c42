// The results library at the size a long-used one reaches: 10,000 runs,
// each of 18 transfer sizes written and read, recorded once into a
// library in a temporary folder with CHistoryLibrary::Record, as finished
// runs are. Timed: the list of every run (what the history window and -l
// load), -l's whole text, the list of one drive, and one trend. The goal
// is to list in well under half a second; nothing here asserts a time.
#include "console/HistoryText.h"
#include "document/BenchDoc.h"
#include "document/BenchFileForms.h"
#include "history/HistoryLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RUNS = 10000;
constexpr int SIZES = 18;
constexpr int DRIVES = 25;   // the last five known only by their folder

// A run as the program records it: the drive's context, a description,
// and a rate for each size and direction that drifts from run to run.
void FillRun(int nRun, CBenchDoc& doc)
{
    const int nDrive = nRun % DRIVES;
    doc.drive = "/mnt/disk" + std::to_string(nDrive);
    doc.description = "nightly run " + std::to_string(nRun) + " of disk " + std::to_string(nDrive);
    SystemContext& context = doc.context;
    context.mountPoint = doc.drive;
    context.fsType = "ext4";
    context.mountSource = "/dev/nvme" + std::to_string(nDrive) + "n1p1";
    context.kernel = "6.1.0-18-amd64";
    context.cpuModel = "AMD Ryzen 7 5800X 8-Core Processor";
    context.nCpuCount = 16;
    context.programVersion = "5.00.2";
    context.ioBackend = "io_uring";
    char szStarted[40];
    std::snprintf(szStarted, sizeof szStarted, "2025-%02d-%02dT%02d:%02d:00+01:00", 1 + nRun / 1000 % 12,
                  1 + nRun / 40 % 28, nRun / 2 % 24, nRun % 60);
    context.startTime = context.endTime = szStarted;
    if (nDrive < DRIVES - 5) {
        ContextDevice device;
        device.name = "nvme" + std::to_string(nDrive) + "n1";
        device.model = "Fixture NVMe SSD " + std::to_string(nDrive);
        device.firmware = "2B2QGXA7";
        device.nSizeBytes = 1000204886016;
        context.devices.push_back(device);
    }
    doc.iosize1 = doc.runiosize1 = 0;
    doc.iosize2 = doc.runiosize2 = SIZES - 1;
    for (int i = 0; i < SIZES; ++i) {
        RateEntry& row = doc.rates[i];
        const uint64_t nDrift = 1000 + static_cast<uint64_t>((nRun * 7919 + i * 104729) % 200);
        row.writebps = (uint64_t{50000000} + uint64_t{100000000} * static_cast<uint64_t>(i)) * nDrift / 1100;
        row.readbps = row.writebps * 3 / 2;
        row.writeiops = row.writebps / row.iosize;
        row.readiops = row.readbps / row.iosize;
        row.writedevice = 100;
        row.readdevice = 100;
        row.flags = RATE_WRITEBPS | RATE_WRITEIOPS | RATE_READBPS | RATE_READIOPS;
        doc.maxbps = std::max({doc.maxbps, row.writebps, row.readbps});
        doc.maxiops = std::max({doc.maxiops, row.writeiops, row.readiops});
    }
}

// The result file's text as a save writes it, CR LF.
std::string SavedText(const CBenchDoc& doc)
{
    std::string text;
    BuildXmlText(doc, text);
    std::string saved;
    saved.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            saved += '\r';
        saved += c;
    }
    return saved;
}

struct BenchLibrary
{
    std::filesystem::path folder;
    std::string path;
    std::string deviceKey;   // of drive 0
    double dFillSeconds = 0;
    bool bReady = false;
};

BenchLibrary MakeLibrary()
{
    BenchLibrary bench;
    const char* pszTemp = std::getenv("TMPDIR");
    std::string strTemplate = std::string(pszTemp && *pszTemp ? pszTemp : "/tmp") + "/tarnwick-history-bench-XXXXXX";
    if (!::mkdtemp(strTemplate.data()))
        return bench;
    bench.folder = strTemplate;
    bench.path = (bench.folder / "history.sqlite").string();
    CHistoryLibrary library;
    if (!library.Open(bench.path, true)) {
        std::fprintf(stderr, "history bench: %s\n", library.LastError().c_str());
        return bench;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int nRun = 0; nRun < RUNS; ++nRun) {
        CBenchDoc doc;
        FillRun(nRun, doc);
        if (library.Record(doc, SavedText(doc), doc.drive) == 0) {
            std::fprintf(stderr, "history bench: run %d not recorded: %s\n", nRun, library.LastError().c_str());
            return bench;
        }
        if (nRun == 0) {
            std::string strLabel;
            HistoryDeviceOf(doc, doc.drive, bench.deviceKey, strLabel);
        }
    }
    bench.dFillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bench.bReady = true;
    return bench;
}

BenchLibrary& Library()
{
    static BenchLibrary s_library = MakeLibrary();
    return s_library;
}

// Opened for each pass, as -l and the window's first list open it.
bool ListRuns(const HistoryFilter& filter, std::vector<HistoryRun>& runs)
{
    CHistoryLibrary library;
    return library.Open(Library().path, false) && library.List(filter, runs);
}

void BM_HistoryListAll(benchmark::State& state)
{
    if (!Library().bReady)
        return state.SkipWithError("the library could not be filled");
    for (auto _ : state) {
        std::vector<HistoryRun> runs;
        if (!ListRuns(HistoryFilter(), runs) || runs.size() != RUNS)
            state.SkipWithError("the list failed");
        benchmark::DoNotOptimize(runs.data());
    }
    state.counters["runs"] = RUNS;
}
BENCHMARK(BM_HistoryListAll)->Unit(benchmark::kMillisecond);

// -l as a user gets it: the list and its text.
void BM_HistoryListText(benchmark::State& state)
{
    if (!Library().bReady)
        return state.SkipWithError("the library could not be filled");
    for (auto _ : state) {
        std::vector<HistoryRun> runs;
        if (!ListRuns(HistoryFilter(), runs))
            state.SkipWithError("the list failed");
        const std::string text = HistoryListText(runs);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_HistoryListText)->Unit(benchmark::kMillisecond);

void BM_HistoryListDevice(benchmark::State& state)
{
    if (!Library().bReady)
        return state.SkipWithError("the library could not be filled");
    HistoryFilter filter;
    filter.deviceKey = Library().deviceKey;
    for (auto _ : state) {
        std::vector<HistoryRun> runs;
        if (!ListRuns(filter, runs) || runs.size() != RUNS / DRIVES)
            state.SkipWithError("the drive's list failed");
        benchmark::DoNotOptimize(runs.data());
    }
    state.counters["runs"] = RUNS / DRIVES;
}
BENCHMARK(BM_HistoryListDevice)->Unit(benchmark::kMillisecond);

void BM_HistoryTrend(benchmark::State& state)
{
    if (!Library().bReady)
        return state.SkipWithError("the library could not be filled");
    CHistoryLibrary library;
    if (!library.Open(Library().path, false))
        return state.SkipWithError("the library did not open");
    for (auto _ : state) {
        std::vector<TrendPoint> points;
        if (!library.Trend(Library().deviceKey, 4096, BAR_READ, points) || points.size() != RUNS / DRIVES)
            state.SkipWithError("the trend failed");
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = RUNS / DRIVES;
}
BENCHMARK(BM_HistoryTrend)->Unit(benchmark::kMillisecond);

// Keeps the time per pass of the list of every run, for the summary line.
class CListReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only for a terminal: make bench's output is read in logs.
    CListReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports)
            if (run.run_type == Run::RT_Iteration && run.benchmark_name() == "BM_HistoryListAll" &&
                run.iterations > 0)
                m_dListMs = run.real_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(reports);
    }
    double m_dListMs = -1;
};

// The library with its write-ahead log.
uintmax_t FolderBytes(const std::filesystem::path& folder)
{
    uintmax_t nBytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        nBytes += entry.is_regular_file(error) ? entry.file_size(error) : 0;
    return nBytes;
}

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CListReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const BenchLibrary& bench = Library();
    if (bench.bReady) {
        std::printf("history: %d runs of %d sizes recorded in %.1f s (%.2f ms a run), library %.1f MB\n", RUNS, SIZES,
                    bench.dFillSeconds, bench.dFillSeconds * 1000.0 / RUNS,
                    static_cast<double>(FolderBytes(bench.folder)) / 1e6);
    }
    if (reporter.m_dListMs >= 0)
        std::printf("history: listing 10,000 runs: %.0f ms (goal: under 500 ms)\n", reporter.m_dListMs);
    else
        std::printf("history: listing 10,000 runs: not measured\n");
    std::error_code error;
    if (!bench.folder.empty())
        std::filesystem::remove_all(bench.folder, error);
    return 0;
}
