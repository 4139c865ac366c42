#pragma once

// A command line for the option reader's tests: the program's name, then
// the arguments, as main receives them.

#include <string>
#include <vector>

struct Argv
{
    explicit Argv(std::vector<std::string> args) : m_args(std::move(args))
    {
        m_args.insert(m_args.begin(), "tarnwick");
        for (const std::string& a : m_args)
            m_pointers.push_back(a.c_str());
    }
    int Count() const { return static_cast<int>(m_pointers.size()); }
    const char* const* Values() const { return m_pointers.data(); }

    std::vector<std::string> m_args;
    std::vector<const char*> m_pointers;
};
