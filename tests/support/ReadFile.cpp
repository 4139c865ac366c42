/*
 * Reads a whole file, or a descriptor up to its end, into a string for tests.
 */
#include "tests/support/ReadFile.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReadToEndAndClose(int fd)
{
    std::string text;
    char buffer[512];
    // The loop stops on end of input (0) and on any read error (-1), keeping what came before.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}
