/*
 * Turns a screen size into the main window's geometry and a raw progress value into a percentage,
 * by plain arithmetic without state.
 */
#include "app/shell/window_rules.h"

#include <algorithm>
#include <cmath>

namespace ovn::shell {
namespace {

// Division rounded down, also for a negative numerator.
int floor_half(int v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

}  // namespace

WindowGeometry responsive_window_geometry(int screen_width, int screen_height) {
    const int sw = std::max(1024, screen_width);
    const int sh = std::max(700, screen_height);
    WindowGeometry g;
    // A 1920 x 1080 screen gives 1460 x 920 at (230, 12).
    g.width = std::min(1460, std::max(1040, sw - 36));
    g.height = std::min(920, std::max(680, sh - 86));
    g.x = std::max(0, floor_half(sw - g.width));
    g.y = std::max(0, std::min(12, floor_half(sh - g.height)));
    return g;
}

WindowGeometry fallback_window_geometry() {
    return WindowGeometry{};
}

int clamp_progress(double value) {
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    // The range tests come before the cast because converting an out-of-range double to int is
    // undefined.
    if (whole <= 0.0)
        return 0;
    if (whole >= 100.0)
        return 100;
    return static_cast<int>(whole);
}

}  // namespace ovn::shell
