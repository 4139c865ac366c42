#pragma once

// Whether the runs of this window are recorded in the history: File >
// "Record Runs in History", which the main frame keeps here as the user
// checks it (and as the settings remember it). The recording at the end of a
// run asks RecordsHistory(); any thread may.

// False when the menu item is unchecked, or when TARNWICK_HISTORY=off turned
// recording off for the whole process.
bool RecordsHistory();
// The menu item's state; true until the frame says otherwise.
void SetRecordsHistory(bool bRecord);
