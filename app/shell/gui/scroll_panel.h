#pragma once

// The scrollable panel of the main window's left pane and its wheel rules.

#include <QObject>

class QScrollArea;
class QWidget;

namespace ovn::shell {

struct ScrollablePanel {
    QWidget* outer = nullptr;    // put this in a layout
    QWidget* content = nullptr;  // fill this; its width follows the visible width
    QScrollArea* canvas = nullptr;
};

// A scroll area with a vertical scroll bar on the right whose content (margins
// 8, 4, 8, 10) sits at the top left and follows the visible width. The wheel
// over it scrolls 3 steps per notch, only the sign of the delta counting.
ScrollablePanel _make_scrollable_panel(QWidget* parent);

// Gives `root` and every widget below it that exists now the panel's wheel
// handling, and ends the wheel event there, so that a combo box under the
// pointer scrolls the panel instead of changing its value.
void _bind_panel_mousewheel(QWidget* root, QScrollArea* canvas);

// Scrolls `canvas` by 3 steps up (positive `delta`) or down (negative); a
// step is a tenth of the visible height.
void scroll_panel_by_wheel(QScrollArea* canvas, int delta);

}  // namespace ovn::shell
