/*
 * Places widgets left to right and starts a new line when the next one does not fit. One routine,
 * arrange, serves both measuring and placing, so the height reported to Qt matches the layout it
 * later applies. Items that report themselves empty, such as hidden widgets, take no room. The
 * layout owns its items and deletes them at the end.
 */
#include "app/common/gui/flow_layout.h"

#include <algorithm>

#include <QWidget>

namespace ovn::gui {
namespace {

// An Ignored policy is tested separately because its item should fill the line even if it reports
// no expanding direction.
bool fills_line(const QLayoutItem* item) {
    return (item->expandingDirections() & Qt::Horizontal) != 0 ||
           (item->widget() != nullptr &&
            item->widget()->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored);
}

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

int FlowLayout::count() const {
    return static_cast<int>(items_.size());
}

// Returns null past the end, which Qt relies on when it walks a layout's items; takeAt follows the
// same rule, and the destructor's loop ends on it.
QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

// A dry run: the rectangle's height of 0 does not matter, since arrange uses only its position and
// width.
int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // The widest single item: anything wider than that wraps.
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one line.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? spacing_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        int x;
        int width;
    };
    std::vector<Placed> line;
    int y = area.y();
    // Closes the current line: its items share the height of the tallest, and y moves to the next
    // line. This has to wait until the line is complete, as a later item may be the tallest.
    auto finish_line = [&] {
        int height = 0;
        for (const Placed& p : line)
            height = std::max(height, p.item->sizeHint().height());
        if (apply) {
            for (const Placed& p : line)
                p.item->setGeometry(QRect(p.x, y, p.width, height));
        }
        if (!line.empty())
            y += height + spacing_;
        line.clear();
    };
    int x = area.x();
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const bool fill = fills_line(item);
        // A filling item needs just its minimum width to stay on the line; it is stretched
        // afterwards.
        const int want = fill ? item->minimumSize().width() : item->sizeHint().width();
        // QRect::right() is x + width - 1, hence the + 1. In an area 200 wide with spacing 6,
        // items of 90 start at 0 and 96; a third would run from 192 to 282 and wraps. The first
        // item of a line is placed even if it is too wide.
        if (!line.empty() && x + want > area.right() + 1) {
            finish_line();
            x = area.x();
        }
        // A filling item takes the rest of the line: starting at 96 in an area of 200 it gets 104,
        // and whatever follows wraps. Other items are cut to the area's width.
        const int width = fill ? std::max(want, area.right() + 1 - x) : std::min(want, area.width());
        line.push_back({item, x, width});
        x += width + spacing_;
    }
    finish_line();
    const QMargins m = contentsMargins();
    // The last line also added spacing, which is taken off here: two lines of 24 with spacing 6
    // leave y at 60 and give 54. Without items the result would be negative, so it is held at 0.
    return std::max(0, y - spacing_ - area.y()) + m.top() + m.bottom();
}

}  // namespace ovn::gui
