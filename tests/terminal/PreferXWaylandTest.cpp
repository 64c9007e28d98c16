// On a Wayland session with XWayland the terminal's windows go through X;
// a platform the user chose wins; without X, Wayland itself.
#include "terminal/StartWithoutWindow.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

void Set(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

TEST(PreferXWayland, XWaylandUnlessTheUserChose) {
    const char* names[] = {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
    }
    struct Row {
        const char* wayland;
        const char* display;
        const char* chosen;
        const char* platform;  // QT_QPA_PLATFORM afterwards; nullptr: unset
    } rows[] = {
        {"wayland-0", ":0", nullptr, "xcb"},
        {"wayland-0", ":0", "wayland", "wayland"},  // the user's own choice
        {"wayland-0", nullptr, nullptr, nullptr},   // no X server: Wayland itself
        {nullptr, ":0", nullptr, nullptr},          // plain X: nothing to choose
    };
    for (const Row& r : rows) {
        Set("WAYLAND_DISPLAY", r.wayland);
        Set("DISPLAY", r.display);
        Set("QT_QPA_PLATFORM", r.chosen);
        PreferXWayland();
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        EXPECT_EQ(platform ? std::string(platform) : "(unset)", r.platform ? r.platform : "(unset)")
            << (r.wayland ? r.wayland : "-") << " " << (r.display ? r.display : "-");
    }
    for (int i = 0; i < 3; ++i) Set(names[i], had[i] ? saved[i].c_str() : nullptr);
}

}  // namespace
