#pragma once

// The shipped Unicode font made known to Qt, so that Hindi (Devanagari)
// shows in every list and form on a machine without a Hindi font.

#include <filesystem>

namespace ovn::gui {

// Registers the font file with the application's fonts and makes it the
// fallback of the interface's families. False when Qt cannot load it (the
// window then shows such text with whatever the system has). Call once at
// start-up, after the application object exists; GUI thread only.
bool register_unicode_font(const std::filesystem::path& file);

}  // namespace ovn::gui
