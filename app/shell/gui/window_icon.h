#pragma once

// The globe icon of every top-level window and of the tray.

#include <filesystem>

#include <QIcon>

class QWidget;

namespace ovn::shell {

// The icon from "OVN_GLOBE.ico" in `asset_dir` (a null icon when it is
// missing or unreadable). Never throws.
QIcon globe_tray_icon(const std::filesystem::path& asset_dir);

// Gives `win` the globe icon: "OVN_GLOBE.ico" as the default of every
// top-level window, "OVN_GLOBE.png" on this window. Each step is tried on its
// own; a missing or unreadable file leaves the previous icon. Never throws.
void apply_ovn_window_icon(QWidget* win, const std::filesystem::path& asset_dir);

}  // namespace ovn::shell
