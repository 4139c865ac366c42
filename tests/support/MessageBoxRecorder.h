#pragma once

#include "platform/base/MessageBox.h"

#include <cstddef>
#include <deque>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// One message box as the program asked for it.
struct RecordedBox
{
    std::string text;
    unsigned type;
    bool operator==(const RecordedBox&) const = default;
};

void PrintTo(const RecordedBox& box, std::ostream* pOut);

// While it lives, every AfxMessageBox is recorded here instead of shown and
// answered at once, so no box waits for a user: from the answers queued with
// Answer, then with the box's default answer. The destructor puts back the
// handler that was there before.
class CMessageBoxRecorder
{
public:
    CMessageBoxRecorder();
    ~CMessageBoxRecorder();
    CMessageBoxRecorder(const CMessageBoxRecorder&) = delete;
    CMessageBoxRecorder& operator=(const CMessageBoxRecorder&) = delete;

    // Queues the answer for the next box not yet answered.
    void Answer(int nAnswer) { m_answers.push_back(nAnswer); }

    // Every box in the order shown.
    const std::vector<RecordedBox>& Boxes() const { return m_boxes; }
    // The one box shown as (text, type), or a note that there was not exactly one.
    std::pair<std::string, unsigned> Only() const;

    // The recorder reads as the list of its boxes.
    std::size_t size() const { return m_boxes.size(); }
    bool empty() const { return m_boxes.empty(); }
    const RecordedBox& operator[](std::size_t n) const { return m_boxes[n]; }
    // Forgets the boxes so far; queued answers stay.
    void clear() { m_boxes.clear(); }

private:
    int Record(const char* pszText, unsigned nType);

    MessageBoxHandler m_previous;
    std::vector<RecordedBox> m_boxes;
    std::deque<int> m_answers;
};
