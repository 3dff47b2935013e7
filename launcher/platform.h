#pragma once

#include <filesystem>
#include <string_view>

namespace ovn::launcher {

// The running program's own file, as the system reports it. Throws
// std::system_error when the system cannot tell.
std::filesystem::path self_program_path();

// Said on standard error after an error box that a desktop session could not
// show for want of a dialog program.
constexpr const char* NO_DIALOG_PROGRAM_TEXT =
    "(This message could not be shown in a window: install zenity, kdialog or xmessage.)";

// The error message box: a system dialog with one OK button and the error icon,
// titled `title`, waited for until dismissed. Here the text also goes to
// standard error ("title: text"), and the dialog is shown only when a desktop
// session and a dialog program (zenity, kdialog or xmessage) are there; with a
// desktop session but none of them, NO_DIALOG_PROGRAM_TEXT follows on its own
// line. A text holding a NUL character is shown as an empty text.
void show_error_box(std::string_view title, std::string_view text);

}  // namespace ovn::launcher
