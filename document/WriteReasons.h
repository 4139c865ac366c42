#pragma once

#include "platform/files/ReplaceFile.h"

#include <string>
#include <string_view>

// Why a result file or an export cannot be, or was not, written: short
// clauses ("no permission to write in the folder /srv/runs") that the
// callers put after their own opening words.

// Found before anything is written, so that the message names the cause;
// empty when nothing stands in the way.
std::string ReasonItCannotBeWritten(const std::string& path);

// Why WriteFileReplacing (or its check) refused or failed at path. changed
// is said when the name no longer leads where it did when it was recorded,
// in the caller's words (since the open, since the program started).
std::string ReasonItWasNotWritten(const std::string& path, const ReplaceFailure& failure, std::string_view changed);

// The clause as a sentence of its own: a capital first letter and a full stop.
std::string AsSentence(std::string clause);
