/*
 * Installs callbacks into the utility library's message output that record each box, tagged with
 * its kind, and each quit code. The previous output set is kept and put back by the destructor.
 * Texts then filters the recorded list by kind.
 */
#include "tests/support/MessageRecorder.h"

#include <utility>

CMessageRecorder::CMessageRecorder()
{
    // Cleared at both ends so a quit request from elsewhere neither shows in this test nor
    // outlives it.
    ClearQuitRequest();
    // Yields one callback per kind of box, each capturing its own Box value.
    auto record = [this](Box box) {
        return [this, box](const char* pszText) { m_messages.push_back({box, pszText}); };
    };
    MessageOutput output;
    output.pfnErrorBox = record(Box::Error);
    output.pfnInfoBox = record(Box::Info);
    output.pfnOptionErrorBox = record(Box::OptionError);
    output.pfnUsageBox = record(Box::Usage);
    output.pfnQuitRequest = [this](int nExitCode) { m_quitCodes.push_back(nExitCode); };
    m_previous = SetMessageOutput(std::move(output));
}

CMessageRecorder::~CMessageRecorder()
{
    SetMessageOutput(std::move(m_previous));
    ClearQuitRequest();
}

std::vector<std::string> CMessageRecorder::Texts(Box box) const
{
    std::vector<std::string> texts;
    for (const Message& message : m_messages)
        if (message.box == box)
            texts.push_back(message.text);
    return texts;
}

void CMessageRecorder::Clear()
{
    m_messages.clear();
    m_quitCodes.clear();
    // Clear also drops the library's pending quit request, matching the recorded codes being
    // forgotten.
    ClearQuitRequest();
}
