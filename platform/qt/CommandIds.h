#pragma once

#include <cstdint>

// Command ids of the menu, the accelerators and the commands the application
// posts at the end of an unattended run, with their Windows values so that
// result files and scripts keep their meaning.
enum : uint32_t
{
    ID_FILE_NEW = 0xE100,         // 57600
    ID_FILE_OPEN = 0xE101,        // 57601
    ID_FILE_SAVE = 0xE103,        // 57603
    ID_FILE_SAVE_AS = 0xE104,     // 57604
    ID_FILE_MRU_FILE1 = 0xE110,   // 57616, the first of the recent files
    ID_APP_ABOUT = 0xE140,        // 57664
    ID_APP_EXIT = 0xE141,         // 57665
    ID_HELP_FINDER = 0xE143,      // 57667
    ID_HELP = 0xE146,             // 57670
    ID_DEFAULT_HELP = 0xE147,     // 57671
    ID_FILE_EXPORT_IMAGE = 32794,
    ID_VIEW_SCALE_FACTOR = 32797,
    ID_FILE_EXPORT_RESULTS = 32800,
    ID_FILE_COMPARE = 32810,         // Compare With...
    ID_FILE_CLEAR_COMPARE = 32811,   // Clear Comparison
    ID_EDIT_COPY_RESULTS = 32812,    // Copy Results: the results table as text on the clipboard
    ID_FILE_HISTORY = 32813,         // History...: the window of the runs recorded
    ID_FILE_RECORD_HISTORY = 32814,  // Record Runs in History, a check item
};

// The number of recent-file commands: ID_FILE_MRU_FILE1 .. ID_FILE_MRU_FILE1 + 3.
inline constexpr int MAX_RECENT_FILES = 4;
