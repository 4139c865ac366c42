// Which Qt platform start-up asks for, from the environment.
#include "app/PlatformChoice.h"

#include <gtest/gtest.h>

namespace {

// Each case gives DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM as passed to ChooseQtPlatform,
// where nullptr means unset; an empty string counts as unset, and an expected nullptr means no
// platform is asked for.
TEST(PlatformChoiceTest, OffscreenWithoutADisplayAndAsTheLastFallbackWithOne)
{
    const struct
    {
        const char* display;
        const char* wayland;
        const char* platform;
        const char* chosen;
    } cases[] = {
        {nullptr, nullptr, nullptr, "offscreen"},
        {"", "", "", "offscreen"},
        {":0", nullptr, nullptr, "xcb;offscreen"},
        {":0", "wayland-0", nullptr, "wayland;xcb;offscreen"},
        {nullptr, "wayland-0", "", "wayland;xcb;offscreen"},
        // The caller's own choice stands.
        {nullptr, nullptr, "offscreen", nullptr},
        {":0", nullptr, "vnc", nullptr},
    };
    for (const auto& c : cases) {
        // A null value is traced as "-", since a std::string cannot be built from nullptr.
        SCOPED_TRACE(std::string(c.display ? c.display : "-") + " " + (c.wayland ? c.wayland : "-") + " " +
                     (c.platform ? c.platform : "-"));
        const char* pszChosen = ChooseQtPlatform(c.display, c.wayland, c.platform);
        if (c.chosen) {
            EXPECT_STREQ(pszChosen, c.chosen);
        } else {
            EXPECT_EQ(pszChosen, nullptr);
        }
    }
}

}
