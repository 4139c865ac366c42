/*
 * Tries the installed de_DE.UTF-8 first; where the locale's source exists, it compiles one into
 * the folder and has setlocale find it through LOCPATH for that single call.
 */
#include "tests/support/CompiledLocale.h"

#include <clocale>
#include <cstdlib>
#include <string>

bool UseGermanLocale(int nCategory, const std::filesystem::path& folder)
{
    if (std::setlocale(nCategory, "de_DE.UTF-8"))
        return true;
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
        return false;
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // localedef can fail with an exit status yet still write the locale, so only a missing output
    // counts as failure.
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    const bool bSet = std::setlocale(nCategory, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return bSet;
}
