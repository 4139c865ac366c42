/*
 * Gives the worker one helper per message kind. Each builds a BenchMessage with only the fields
 * that kind uses and hands it to the window's virtual Post. Text is moved into the message.
 */
#include "engine/BenchMessages.h"

namespace {

// Every other field keeps its default, so the window can tell an unused field from a set one.
BenchMessage OfKind(uint32_t nKind)
{
    BenchMessage msg;
    msg.kind = nKind;
    return msg;
}

}

void IBenchWindow::PostMessageBox(std::string text, uint32_t nStyle)
{
    BenchMessage msg = OfKind(WM_BENCH_MESSAGEBOX);
    msg.style = nStyle;
    msg.hasText = true;
    msg.text = std::move(text);
    Post(std::move(msg));
}

void IBenchWindow::PostLog(const char* pszText)
{
    BenchMessage msg = OfKind(WM_BENCH_LOG);
    // A null text leaves hasText false, which the window reads as a request for the error list.
    if (pszText) {
        msg.hasText = true;
        msg.text = pszText;
    }
    Post(std::move(msg));
}

void IBenchWindow::PostCommand(uint32_t nCommand)
{
    BenchMessage msg = OfKind(WM_BENCH_COMMAND);
    msg.command = nCommand;
    Post(std::move(msg));
}

void IBenchWindow::PostText(int32_t nControlId, std::string text)
{
    BenchMessage msg = OfKind(WM_BENCH_SETTEXT);
    msg.controlId = nControlId;
    msg.hasText = true;
    msg.text = std::move(text);
    Post(std::move(msg));
}

void IBenchWindow::PostProgress(int32_t nPosition)
{
    BenchMessage msg = OfKind(WM_BENCH_SETPOS);
    msg.position = nPosition;
    Post(std::move(msg));
}

void IBenchWindow::PostFitScale(int32_t nSlot, uint64_t nValue, uint64_t nDocMax)
{
    BenchMessage msg = OfKind(WM_BENCH_FITSCALE);
    msg.slot = nSlot;
    msg.value = nValue;
    msg.docMax = nDocMax;
    Post(std::move(msg));
}

void IBenchWindow::PostDrawBar(BarDirection direction, int32_t nSlot, uint64_t nValue, const RateEntry& row)
{
    BenchMessage msg = OfKind(WM_BENCH_DRAWBAR);
    // The row is copied into the message, so the window prints it as it stood when posted while
    // the worker goes on changing the document.
    msg.row = row;
    msg.direction = direction;
    msg.slot = nSlot;
    msg.value = nValue;
    Post(std::move(msg));
}

void IBenchWindow::PostWorkerEnded(int32_t nSerial)
{
    BenchMessage msg = OfKind(WM_BENCH_WORKER_ENDED);
    msg.serial = nSerial;
    Post(std::move(msg));
}

// Used for the kinds whose only content is the kind itself.
void IBenchWindow::PostSignal(uint32_t nKind)
{
    Post(OfKind(nKind));
}
