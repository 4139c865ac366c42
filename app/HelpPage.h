#pragma once

#include <string>

// The help page is an HTML file installed with the program, opened in the
// default browser.

// The installed page of the program at strProgramPath: <program>.html beside
// it (as in the build tree), else <dir>/../share/tarnwick/tarnwick.html (as a
// package installs it); "" when there is neither.
std::string HelpPageBeside(const std::string& strProgramPath);

// The installed page of this program, or "" when there is none.
std::string InstalledHelpPagePath();

// The page to open: the installed one, else the copy compiled into the
// program written to the user's cache folder. "" when neither can be had.
std::string HelpPagePath();

// The file URL of HelpPagePath(); "" when there is no page.
std::string HelpPageUrl();

// Help Topics and F1: opens the page as the banner opens links (xdg-open,
// then Qt's handler where there is no xdg-open); a page that cannot be opened
// gives a warning box that names it, and nothing on standard error.
bool OpenHelpPage();
