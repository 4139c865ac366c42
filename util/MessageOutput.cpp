/*
 * Routes the utility library's message texts to the installed outputs, or to AfxMessageBox with a
 * per-kind icon when an output is empty. One function-local MessageOutput holds the outputs, and
 * SetMessageOutput swaps it. Quit requests are recorded in two globals before the installed quit
 * output runs, so start-up can read them before any event loop exists.
 */
#include "util/MessageOutput.h"

#include "platform/base/MessageBox.h"

#include <utility>

namespace {
// A function-local static is built on first use, so installing or showing works before other
// statics are initialised.
MessageOutput& Output()
{
    static MessageOutput output;
    return output;
}

bool g_bQuitRequested = false;
int g_nQuitExitCode = 0;

void Show(const std::function<void(const char*)>& pfnOutput, const char* pszText, unsigned nType)
{
    // A null text is shown as empty, so neither an output nor the box ever gets null.
    if (!pszText)
        pszText = "";
    if (pfnOutput)
        pfnOutput(pszText);
    else
        AfxMessageBox(pszText, nType);
}
}

MessageOutput SetMessageOutput(MessageOutput output)
{
    // The old outputs come back, so installing them again restores the previous state.
    return std::exchange(Output(), std::move(output));
}

void OutputErrorBox(const char* pszText)
{
    Show(Output().pfnErrorBox, pszText, MB_ICONERROR);
}
void OutputInfoBox(const char* pszText)
{
    Show(Output().pfnInfoBox, pszText, MB_ICONINFORMATION);
}
void OutputOptionErrorBox(const char* pszText)
{
    Show(Output().pfnOptionErrorBox, pszText, MB_ICONERROR);
}
void OutputUsageBox(const char* pszText)
{
    Show(Output().pfnUsageBox, pszText, MB_ICONINFORMATION);
}

void RequestQuit(int nExitCode)
{
    // Recorded before the callback, so IsQuitRequested is true even when no quit output is
    // installed.
    g_bQuitRequested = true;
    g_nQuitExitCode = nExitCode;
    if (Output().pfnQuitRequest)
        Output().pfnQuitRequest(nExitCode);
}

bool IsQuitRequested()
{
    return g_bQuitRequested;
}
int GetQuitExitCode()
{
    return g_nQuitExitCode;
}

void ClearQuitRequest()
{
    g_bQuitRequested = false;
    g_nQuitExitCode = 0;
}
