// Every committed fuzz seed, tests/fuzz-corpus/<fuzzer>/<file>, fed to the
// fuzzer's own body: it must return, and hold what the fuzzer checks.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Seed
{
    std::string strFuzzer;   // the folder's name
    fs::path path;
    std::string strTestName;
};

// Failure reports name the file rather than dump the structure's bytes.
void PrintTo(const Seed& seed, std::ostream* pOut)
{
    *pOut << seed.path;
}

// A test name from the folder and file names: letters and digits kept, the rest "_".
std::string TestName(const std::string& strFuzzer, const std::string& strFile)
{
    std::string name = strFuzzer + "_" + strFile;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// Read when the program lists or runs its tests, so a new seed needs no code.
std::vector<Seed> FindSeeds()
{
    std::vector<Seed> seeds;
    std::error_code error;
    for (const fs::directory_entry& folder : fs::directory_iterator(FUZZ_CORPUS_DIR, error)) {
        if (!folder.is_directory())
            continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), error)) {
            if (file.is_regular_file())
                seeds.push_back({folder.path().filename().string(), file.path(), {}});
        }
    }
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.path < b.path; });
    std::set<std::string> taken;
    for (Seed& seed : seeds) {
        std::string name = TestName(seed.strFuzzer, seed.path.filename().string());
        // Two file names may differ only in characters a test name cannot hold.
        for (int n = 2; taken.count(name); ++n)
            name = TestName(seed.strFuzzer, seed.path.filename().string()) + "_" + std::to_string(n);
        taken.insert(name);
        seed.strTestName = name;
    }
    return seeds;
}

const FuzzTarget* FindTarget(const std::string& strName)
{
    for (const FuzzTarget& target : FUZZ_TARGETS) {
        if (strName == target.pszName)
            return &target;
    }
    return nullptr;
}

bool ReadBytes(const fs::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

class FuzzSeed : public testing::TestWithParam<Seed>
{
};

TEST_P(FuzzSeed, ReplaysCleanly)
{
    const Seed& seed = GetParam();
    const FuzzTarget* pTarget = FindTarget(seed.strFuzzer);
    ASSERT_NE(pTarget, nullptr) << "no fuzzer named after the folder of " << seed.path;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadBytes(seed.path, bytes)) << "cannot read " << seed.path;
    // The fuzzers see the bytes at an exact-size allocation, so a read past the end shows under ASan.
    const std::unique_ptr<uint8_t[]> pCopy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    std::copy(bytes.begin(), bytes.end(), pCopy.get());
    EXPECT_TRUE(pTarget->pfnRun(pCopy.get(), bytes.size())) << seed.path;
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzSeed, testing::ValuesIn(FindSeeds()),
                         [](const testing::TestParamInfo<Seed>& seedInfo) { return seedInfo.param.strTestName; });

// Each fuzzer has seeds, and each seed folder belongs to a fuzzer.
TEST(FuzzCorpus, EveryFuzzerHasSeedsAndEveryFolderAFuzzer)
{
    std::set<std::string> folders;
    for (const Seed& seed : FindSeeds())
        folders.insert(seed.strFuzzer);
    for (const FuzzTarget& target : FUZZ_TARGETS)
        EXPECT_TRUE(folders.count(target.pszName)) << "no seeds in " << FUZZ_CORPUS_DIR << "/" << target.pszName;
    for (const std::string& folder : folders)
        EXPECT_NE(FindTarget(folder), nullptr) << "no fuzzer for the seed folder " << folder;
}

}   // namespace
