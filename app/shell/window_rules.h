#pragma once

// Pure rules of the main window that carry numbers: its size on a screen and
// the progress bar's value. Kept out of the widgets so they can be tested alone.
namespace ovn::shell {

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 1180;
    int height = 760;
    int min_width = 960;
    int min_height = 620;
};

// Size and position of the main window for a screen of `screen_width` by
// `screen_height` pixels. Never throws.
WindowGeometry responsive_window_geometry(int screen_width, int screen_height);

// `g` kept inside the part of the screen a window may use (`area_*`, without
// the task bar), so that no edge, and no close button, lies off-screen: the
// size and the minimum size are cut to the area, the position moved into it.
WindowGeometry fit_window_to_area(WindowGeometry g, int area_x, int area_y, int area_width,
                                  int area_height);

// The size used when the screen cannot be measured: 1180 x 760.
WindowGeometry fallback_window_geometry();

// The whole-number part of `value` clamped to 0..100 (not a number counts as 0).
int clamp_progress(double value);

// Duration of the start-up splash, and the delays of the first background jobs.
inline constexpr int SPLASH_MS = 900;
inline constexpr int UPDATE_CHECK_DELAY_MS = 1500;

}  // namespace ovn::shell
