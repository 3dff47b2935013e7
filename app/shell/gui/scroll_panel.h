#pragma once

// The scrollable panel of the main window's left pane and its wheel rules.

#include <QObject>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace ovn::shell {

struct ScrollablePanel {
    QScrollArea* scroll_area = nullptr;  // put this in a layout
    QWidget* content = nullptr;          // its width follows the visible width
    QVBoxLayout* layout = nullptr;       // the content's layout: fill this
};

// A scroll area with a vertical scroll bar on the right whose content (margins
// 8, 4, 8, 10) sits at the top left and follows the visible width. The wheel
// over it scrolls 3 steps per notch, only the sign of the delta counting.
ScrollablePanel make_scrollable_panel(QWidget* parent);

// Gives `root` and every widget below it that exists now the panel's wheel
// handling, and ends the wheel event there, so that a combo box under the
// pointer scrolls the panel instead of changing its value.
void bind_panel_mousewheel(QWidget* root, QScrollArea* area);

// Scrolls `area` by 3 steps up (positive `delta`) or down (negative); a
// step is a tenth of the visible height.
void scroll_panel_by_wheel(QScrollArea* area, int delta);

}  // namespace ovn::shell
