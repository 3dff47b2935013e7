/*
 * Plain arithmetic with no state and no windowing calls. A geometry computed from the screen size
 * can then be passed through the area fit, the only step that takes an area's origin.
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
    g.width = std::min(1460, std::max(1040, sw - 36));
    g.height = std::min(920, std::max(680, sh - 86));
    // At the smallest width, 1024, the floor of 1040 gives floor_half(-16) = -8, which becomes 0.
    g.x = std::max(0, floor_half(sw - g.width));
    g.y = std::max(0, std::min(12, floor_half(sh - g.height)));
    return g;
}

WindowGeometry fit_window_to_area(WindowGeometry g, int area_x, int area_y, int area_width,
                                  int area_height) {
    if (area_width <= 0 || area_height <= 0)
        return g;
    g.width = std::min(g.width, area_width);
    g.height = std::min(g.height, area_height);
    g.min_width = std::min(g.min_width, g.width);
    g.min_height = std::min(g.min_height, g.height);
    // The size has to be cut first: std::clamp is undefined when its upper bound lies below the
    // lower one.
    g.x = std::clamp(g.x, area_x, area_x + area_width - g.width);
    g.y = std::clamp(g.y, area_y, area_y + area_height - g.height);
    return g;
}

WindowGeometry fallback_window_geometry() {
    return WindowGeometry{};
}

int clamp_progress(double value) {
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    // The limits are compared as doubles because casting an out-of-range double to int is
    // undefined.
    if (whole <= 0.0)
        return 0;
    if (whole >= 100.0)
        return 100;
    return static_cast<int>(whole);
}

}  // namespace ovn::shell
