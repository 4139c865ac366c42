#pragma once

// The control ids of every dialog: the benchmark form, the chart's labels,
// the results table, "Scale Factor", "Data Integrity Errors" and "About".
// Each control's objectName is its id in decimal, which is how tests find
// it. Plain numbers, so that layouts and tests can name them without Qt.
enum : int
{
    IDC_STATIC = -1,
    IDC_OK = 1,       // OK of every dialog
    IDC_CANCEL = 2,   // Cancel of every dialog

    IDD_ERRORS = 147,   // "Data Integrity Errors" itself
    IDC_ABOUT_PICTURE = 156,

    // The benchmark form.
    IDC_DRIVE = 1000,
    IDC_DIRECTIO = 1001,
    IDC_START = 1002,
    IDC_IOSIZE1 = 1003,
    IDC_FILESIZE = 1004,
    IDC_IOSIZE2 = 1005,
    IDC_IOSIZE_LABEL = 1006,
    IDC_TO_LABEL = 1007,
    IDC_FILESIZE_LABEL = 1008,
    IDC_BROWSE = 1009,
    IDC_QUEUEDEPTH = 1012,
    IDC_QUEUEDEPTH_LABEL = 1013,
    IDC_PATTERN = 1014,
    IDC_PATTERN_LABEL = 1016,
    IDC_DESCRIPTION = 1017,
    IDC_RESULTS_GROUP = 1020,
    IDC_DRIVE_LABEL = 1022,
    IDC_RUNTIME = 1023,
    IDC_MINUTES_LABEL = 1024,
    IDC_CONTINUOUS = 1025,
    IDC_WRITECACHE = 1026,
    IDC_CHART = 1051,
    IDC_AXIS_FIRST = 1053,   // the axis labels 1053 .. 1063: "0" and ten steps
    IDC_LEGEND_WRITE = 1064,
    IDC_LEGEND_READ = 1065,
    IDC_AXIS_CAPTION = 1089,
    IDC_STATUS = 1090,
    IDC_PROGRESS = 1092,
    IDC_VERIFY = 1093,
    IDC_BANNER = 1094,
    IDC_UNITS = 1096,
    // Beside Start when idle: what the device counters say about the results.
    IDC_EVIDENCE = 1097,
    // Shown only while a file is compared: what it is and how it was run,
    // under the chart, and its entry after the chart's legend.
    IDC_REFERENCE_LINE = 1098,
    IDC_LEGEND_REFERENCE = 1099,

    // "Scale Factor", "Data Integrity Errors", "About".
    IDC_SCALE_LIST = 1066,
    IDC_ERROR_LIST = 1067,
    IDC_LOG_TO_FILE = 1068,
    IDC_ERROR_COUNT = 1069,   // below the list: how many errors, in how many reads
    IDC_ABOUT_VERSION = 1075,
    IDC_ABOUT_NOTICE = 1076,

    // The results table: slot k of a column is its id + k.
    IDC_TABLE_SIZE = 1100,
    IDC_TABLE_WRITE = 1200,
    IDC_TABLE_READ = 1300,

    // The form's settings added after the table: the access order and how
    // long each size is measured for.
    IDC_ACCESS_LABEL = 1400,
    IDC_ACCESS = 1401,
    IDC_PHASE_LABEL = 1402,
    IDC_PHASE = 1403,
    // How many workers measure at once, under the queue depth.
    IDC_WORKERS_LABEL = 1404,
    IDC_WORKERS = 1405,
};
