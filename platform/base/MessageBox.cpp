/*
 * Sends every message box through one replaceable process-wide handler; without one, the text goes
 * to standard error with control characters escaped, and the box's default answer comes back at
 * once.
 */
#include "platform/base/MessageBox.h"

#include "platform/base/TerminalText.h"

#include <cstdio>
#include <utility>

namespace {
MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}
}

int DefaultMessageBoxAnswer(unsigned nType)
{
    const bool bSecond = (nType & MB_DEFBUTTON2) != 0;
    // The low four bits hold the button set; e.g. MB_YESNO | MB_DEFBUTTON2 (0x104) answers IDNO.
    switch (nType & 0x0F) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return bSecond ? IDNO : IDYES;
    case MB_OKCANCEL:
        return bSecond ? IDCANCEL : IDOK;
    default:
        return IDOK;
    }
}

int AfxMessageBox(const char* pszText, unsigned nType)
{
    // A null text reaches the handler as an empty string.
    if (const auto& handler = Handler())
        return handler(pszText ? pszText : "", nType);
    return AnswerOnStandardError(pszText, nType);
}

int AnswerOnStandardError(const char* pszText, unsigned nType)
{
    // Standard error may be a terminal, and a box's text may name a file.
    std::fprintf(stderr, "%s\n", TerminalLines(pszText ? pszText : "").c_str());
    std::fflush(stderr);
    return DefaultMessageBoxAnswer(nType);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}
