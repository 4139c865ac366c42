/*
 * Points descriptor 2 at a temporary file and keeps a duplicate of the old one. Restore, called by
 * both Text and the destructor, puts it back once; m_nSaved at -1 marks it done.
 */
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

CStderrCapture::CStderrCapture()
{
    // Flushed first so output buffered earlier goes to the real standard error.
    std::fflush(stderr);
    m_pFile = std::tmpfile();
    m_nSaved = dup(STDERR_FILENO);
    if (!m_pFile || m_nSaved < 0 || dup2(fileno(m_pFile), STDERR_FILENO) < 0)
        ADD_FAILURE() << "cannot capture standard error";
}

CStderrCapture::~CStderrCapture()
{
    Restore();
    if (m_pFile)
        std::fclose(m_pFile);
}

void CStderrCapture::Restore()
{
    if (m_nSaved < 0)
        return;
    // Flushed so text still buffered in stderr lands in the file before the switch back.
    std::fflush(stderr);
    dup2(m_nSaved, STDERR_FILENO);
    close(m_nSaved);
    m_nSaved = -1;
}

std::string CStderrCapture::Text()
{
    Restore();
    std::string text;
    if (!m_pFile)
        return text;
    // Rewinding reads from the start, so a second call to Text returns everything again.
    std::rewind(m_pFile);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_pFile)) > 0;)
        text.append(buffer, n);
    return text;
}
