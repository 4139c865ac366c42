#pragma once
// A German locale for tests that must show the process's locale does not
// leak into what the program writes: the installed one, else one compiled
// with localedef into a temporary folder and found through LOCPATH.

#include <filesystem>

// Sets the category to de_DE.UTF-8; false when no such locale can be had.
// A compiled locale lives in the folder, which the caller removes afterwards.
bool UseGermanLocale(int nCategory, const std::filesystem::path& folder);
