#pragma once

#include "document/BenchDoc.h"
#include "document/Rates.h"
#include "platform/base/CommandIds.h"

#include <cstdint>
#include <string>

// What the worker asks of the window. Everything is posted with its own data
// and applied by the window thread in posting order, so the worker never
// waits for the window and Stop can always join it.
enum : uint32_t
{
    WM_APP = 0x8000,
    WM_BENCH_MESSAGEBOX = WM_APP + 2,   // style, text: a message box
    WM_BENCH_STEP = WM_APP + 3,         // progress bar one step on
    WM_BENCH_SHOWERRORS = WM_APP + 4,   // "Data Integrity Errors" dialog
    WM_BENCH_LOG = WM_APP + 5,          // hasText: text to log; else the error list
    WM_BENCH_DONE = WM_APP + 6,         // the run is over: back to idle

    // What the worker does "synchronously" on the window's controls.
    WM_BENCH_SETTEXT = WM_APP + 16,        // controlId, text
    WM_BENCH_SETPOS = WM_APP + 17,         // position of the progress bar
    WM_BENCH_REDRAWCHART = WM_APP + 18,    // empty chart, repainted
    WM_BENCH_FITSCALE = WM_APP + 19,       // slot, value, docMax: the scale fitted against the maximum compared
    WM_BENCH_DRAWBAR = WM_APP + 20,        // direction, slot, value: one bar and its table text
    WM_BENCH_INPROGRESS = WM_APP + 21,     // the test file is ready: measuring begins
    WM_BENCH_ENDBENCHMARK = WM_APP + 22,   // back to idle after a failed Open
    WM_BENCH_COMMAND = WM_APP + 23,        // command: posted on to the main frame
    WM_BENCH_WORKER_ENDED = WM_APP + 31,   // serial: the worker of that run has returned
};

// One message. Each kind uses the fields its comment above names; the rest
// keep their defaults.
struct BenchMessage
{
    uint32_t kind = 0;
    uint32_t style = 0;                   // MESSAGEBOX: MB_* flags
    int32_t controlId = 0;                // SETTEXT: the control whose text is set
    int32_t position = 0;                 // SETPOS
    uint32_t command = 0;                 // COMMAND: ID_FILE_SAVE or ID_APP_EXIT
    BarDirection direction = BAR_WRITE;   // DRAWBAR
    int32_t slot = 0;                     // FITSCALE, DRAWBAR: the table row, 0 = first of the range
    uint64_t value = 0;                   // FITSCALE, DRAWBAR: the rate in the run's unit
    uint64_t docMax = 0;                  // FITSCALE: the document's maximum the value was compared with
    int32_t serial = 0;                   // WORKER_ENDED: the run it ends
    // DRAWBAR: the table row as stored when the bar was posted, so the window
    // can print it while the worker goes on writing the document.
    RateEntry row{};
    bool hasText = false;   // MESSAGEBOX, LOG, SETTEXT
    std::string text;
};

// The window as the worker sees it. The window layer posts to itself; tests
// and the console runner record or print.
class IBenchWindow
{
public:
    virtual ~IBenchWindow() = default;
    virtual void Post(BenchMessage msg) = 0;

    void PostMessageBox(std::string text, uint32_t nStyle);
    void PostStep() { PostSignal(WM_BENCH_STEP); }
    // A null text asks for the error list.
    void PostLog(const char* pszText);
    void PostCommand(uint32_t nCommand);
    void PostText(int32_t nControlId, std::string text);
    void PostProgress(int32_t nPosition);
    void PostFitScale(int32_t nSlot, uint64_t nValue, uint64_t nDocMax);
    void PostDrawBar(BarDirection direction, int32_t nSlot, uint64_t nValue, const RateEntry& row = {});
    void PostWorkerEnded(int32_t nSerial);
    // The kinds that carry nothing: STEP, SHOWERRORS, DONE, REDRAWCHART,
    // INPROGRESS, ENDBENCHMARK.
    void PostSignal(uint32_t nKind);
};
