#pragma once

#include <string>
#include <string_view>

class CBenchDoc;
struct FileIdentity;

// The results of a document in forms other programs read without knowing
// the .bmk: JSON (described by docs/results.schema.json) and CSV.

// Written into every JSON export; raised only when a reader of the previous
// format would misread the new one. 2: each result has the detail of its
// phases (latency, course, the devices' queue, the worker's CPU), which a
// reader of 1 that refuses unknown keys would refuse.
constexpr int RESULTS_FORMAT_VERSION = 2;

enum class ExportFormat
{
    None,        // a name that ends in neither: refused
    Json,
    Csv,
    CourseCsv,   // ".course.csv": the phases' course, a line per interval
};

// The format a file name asks for by its extension, ".json", ".course.csv"
// or ".csv" in any case; None for anything else.
ExportFormat ExportFormatOf(std::string_view path);

// The settings, the context (only what was read) and one entry per size
// with any measured rate; rates not measured are null. UTF-8, LF line ends.
std::string ResultsJson(const CBenchDoc& doc);

// One header line and one line per size with any measured rate; a rate or
// share not measured is an empty field. RFC 4180: CR LF line ends.
std::string ResultsCsv(const CBenchDoc& doc);

// The course of every measured phase in long form, so that a spreadsheet
// or plotting tool can read it as it stands: a header, then one line per
// interval of each phase (sizes smallest first, the write phase before the
// read phase): size_bytes, label, direction, start_ms, bytes, requests,
// requests_timed, latency_mean_ns, latency_max_ns (empty where no request
// of the interval was timed) and temperature_mc (the drives' reading taken
// in the interval, where one was). Only a header where nothing was measured.
std::string ResultsCourseCsv(const CBenchDoc& doc);

// A JSON string literal: quotes, backslash and control characters escaped
// (RFC 8259), bytes that are not UTF-8 replaced with U+FFFD.
std::string JsonString(std::string_view text);

// A CSV field: quoted when it holds a comma, a quote, CR or LF, its quotes
// doubled; bytes that are not UTF-8 replaced with U+FFFD.
std::string CsvField(std::string_view text);

// Writes the document's results to path in the format its extension names,
// atomically: the old file, if any, survives every failure and no temporary
// is left. False with strError set to a sentence that names the file and
// the reason (unknown extension, missing folder, no permission, disk full).
// pExpected is what the name stood for when it was first given (null: as
// the write finds it); a link or file put there since is refused, and so is
// a link another user owns in a shared folder.
bool WriteResultsFile(const CBenchDoc& doc, const std::string& path, std::string& strError,
                      const FileIdentity* pExpected = nullptr);
