/*
 * Wraps label text and measures its height at no more than the maximum width.
 */
#include "app/common/gui/wrapped_label.h"

#include <algorithm>

namespace ovn::gui {

WrappedLabel::WrappedLabel(const QString& text, int wrap_width, QWidget* parent)
    : QLabel(text, parent) {
    setWordWrap(true);
    setMaximumWidth(wrap_width);
}

// With a maximum of 300, an offer of 500 is measured at 300.
int WrappedLabel::heightForWidth(int width) const {
    return QLabel::heightForWidth(std::min(width, maximumWidth()));
}

}  // namespace ovn::gui
