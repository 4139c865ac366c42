#pragma once

#include <cstdio>
#include <string>

// While it lives, whatever is written to file descriptor 2 (by this process,
// by Qt's message handler, by the programs it starts) goes to a scratch file
// instead; Text() ends the capture and returns what was written.
class CStderrCapture
{
public:
    CStderrCapture();
    ~CStderrCapture();
    CStderrCapture(const CStderrCapture&) = delete;
    CStderrCapture& operator=(const CStderrCapture&) = delete;

    std::string Text();

private:
    void Restore();

    int m_nSaved = -1;
    std::FILE* m_pFile = nullptr;
};
