/*
 * Swaps its own message-box handler in for the object's lifetime, storing each box and answering
 * it from a queue.
 */
#include "tests/support/MessageBoxRecorder.h"

#include <utility>

// Google Test calls this to print a box in assertion failures.
void PrintTo(const RecordedBox& box, std::ostream* pOut)
{
    *pOut << '"' << box.text << "\" (type 0x" << std::hex << box.type << std::dec << ')';
}

CMessageBoxRecorder::CMessageBoxRecorder()
{
    // The handler captures this, and the handler it replaces is kept for the destructor to put
    // back.
    m_previous = SetMessageBoxHandler([this](const char* pszText, unsigned nType) { return Record(pszText, nType); });
}

CMessageBoxRecorder::~CMessageBoxRecorder()
{
    SetMessageBoxHandler(std::move(m_previous));
}

int CMessageBoxRecorder::Record(const char* pszText, unsigned nType)
{
    // A null text is recorded as an empty string.
    m_boxes.push_back({pszText ? pszText : "", nType});
    if (m_answers.empty())
        return DefaultMessageBoxAnswer(nType);
    const int nAnswer = m_answers.front();
    m_answers.pop_front();
    return nAnswer;
}

std::pair<std::string, unsigned> CMessageBoxRecorder::Only() const
{
    // Type 0xFFFF with a count such as "<2 boxes>" makes a comparison with any real box fail.
    if (m_boxes.size() != 1)
        return {"<" + std::to_string(m_boxes.size()) + " boxes>", 0xFFFF};
    return {m_boxes.front().text, m_boxes.front().type};
}
