#pragma once

// What the tests of the replacing save share: the write hook restored
// whatever a test does, and a directory's names in order.

#include "platform/ReplaceFile.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace replacetest {

struct HookGuard
{
    explicit HookGuard(FileWriteHook hook) : old(SetFileWriteHook(std::move(hook))) {}
    ~HookGuard() { SetFileWriteHook(std::move(old)); }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;
    FileWriteHook old;
};

inline std::vector<std::string> SortedEntries(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}
