#pragma once

#include "platform/storage/SystemContext.h"

#include <string>
#include <vector>

// What a result file records about its test, as "Key: value" lines for the
// Drive list's tooltip and the top of an unattended run's results table.
// Only what was read is said: a line with nothing to say is left out, and
// a context of which nothing was read gives no lines. Texts from the system
// are passed through as data: cut, and with no control character left that
// a terminal would act on.
std::vector<std::string> ContextLines(const SystemContext& ctx);
