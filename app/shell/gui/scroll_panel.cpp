#include "app/shell/gui/scroll_panel.h"

#include <algorithm>

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

namespace ovn::shell {
namespace {

// Turns every wheel event of the widgets it watches into panel scrolling.
class PanelWheelFilter : public QObject {
public:
    PanelWheelFilter(QScrollArea* area, QObject* parent) : QObject(parent), area_(area) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return QObject::eventFilter(watched, event);
        if (area_) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint d = wheel->angleDelta();
            // A purely sideways wheel movement scrolls the panel vertically as well.
            scroll_panel_by_wheel(area_, d.y() != 0 ? d.y() : d.x());
        }
        // Returning true keeps the event from the watched widget and its parents, even when the
        // panel did not move.
        return true;
    }

private:
    QPointer<QScrollArea> area_;
};

// Reusing the filter lets a panel be bound repeatedly without scrolling twice per event, since Qt
// keeps a given filter only once per widget.
QObject* filter_for(QScrollArea* area) {
    // One filter per panel, owned by the scroll area and found by its name.
    const QString name = QStringLiteral("ovnPanelWheelFilter");
    if (auto* f = area->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return f;
    auto* f = new PanelWheelFilter(area, area);
    f->setObjectName(name);
    return f;
}

}  // namespace

void scroll_panel_by_wheel(QScrollArea* area, int delta) {
    if (delta == 0)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    // A viewport 600 pixels high gives a unit of 60, so one event moves 180 pixels. The minimum of
    // 1 keeps very low viewports scrolling, and setValue() stops at the ends.
    const int unit = std::max(1, area->viewport()->height() / 10);
    bar->setValue(bar->value() + (delta > 0 ? -3 : 3) * unit);
}

ScrollablePanel make_scrollable_panel(QWidget* parent) {
    ScrollablePanel p;
    p.scroll_area = new QScrollArea(parent);
    p.scroll_area->setFrameShape(QFrame::NoFrame);
    p.scroll_area->setWidgetResizable(true);  // the content's width follows the scroll area
    p.scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p.scroll_area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // No Tab stop of its own: Tab goes to the controls inside, and the panel
    // scrolls to show the one that has the keyboard.
    p.scroll_area->setFocusPolicy(Qt::NoFocus);
    p.content = new QWidget(p.scroll_area);
    p.content->setMinimumWidth(1);
    p.layout = new QVBoxLayout(p.content);
    p.layout->setContentsMargins(8, 4, 8, 10);
    p.layout->setAlignment(Qt::AlignTop);
    p.scroll_area->setWidget(p.content);
    QObject* f = filter_for(p.scroll_area);
    p.scroll_area->viewport()->installEventFilter(f);
    p.content->installEventFilter(f);
    return p;
}

void bind_panel_mousewheel(QWidget* root, QScrollArea* area) {
    if (root == nullptr || area == nullptr)
        return;
    QObject* f = filter_for(area);
    root->installEventFilter(f);
    // This covers the widgets present now; after adding more, call the function again.
    for (QWidget* w : root->findChildren<QWidget*>())
        w->installEventFilter(f);
}

}  // namespace ovn::shell
