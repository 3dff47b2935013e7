#include "app/shell/gui/scroll_panel.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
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
    PanelWheelFilter(QScrollArea* canvas, QObject* parent) : QObject(parent), canvas_(canvas) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return QObject::eventFilter(watched, event);
        if (canvas_) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint d = wheel->angleDelta();
            scroll_panel_by_wheel(canvas_, d.y() != 0 ? d.y() : d.x());
        }
        return true;
    }

private:
    QPointer<QScrollArea> canvas_;
};

QObject* filter_for(QScrollArea* canvas) {
    // One filter per panel, owned by the scroll area and found by its name.
    const QString name = QStringLiteral("ovnPanelWheelFilter");
    if (auto* f = canvas->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return f;
    auto* f = new PanelWheelFilter(canvas, canvas);
    f->setObjectName(name);
    return f;
}

}  // namespace

void scroll_panel_by_wheel(QScrollArea* canvas, int delta) {
    if (delta == 0)
        return;
    QScrollBar* bar = canvas->verticalScrollBar();
    const int unit = std::max(1, canvas->viewport()->height() / 10);
    bar->setValue(bar->value() + (delta > 0 ? -3 : 3) * unit);
}

ScrollablePanel _make_scrollable_panel(QWidget* parent) {
    ScrollablePanel p;
    p.outer = new QWidget(parent);
    auto* lay = new QHBoxLayout(p.outer);
    lay->setContentsMargins(0, 0, 0, 0);
    p.canvas = new QScrollArea(p.outer);
    p.canvas->setFrameShape(QFrame::NoFrame);
    p.canvas->setWidgetResizable(true);  // the content's width follows the canvas
    p.canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p.canvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    p.content = new QWidget(p.canvas);
    p.content->setMinimumWidth(1);
    auto* content_layout = new QVBoxLayout(p.content);
    content_layout->setContentsMargins(8, 4, 8, 10);
    content_layout->setAlignment(Qt::AlignTop);
    p.canvas->setWidget(p.content);
    lay->addWidget(p.canvas);
    QObject* f = filter_for(p.canvas);
    p.canvas->viewport()->installEventFilter(f);
    p.content->installEventFilter(f);
    return p;
}

void _bind_panel_mousewheel(QWidget* root, QScrollArea* canvas) {
    if (root == nullptr || canvas == nullptr)
        return;
    QObject* f = filter_for(canvas);
    root->installEventFilter(f);
    for (QWidget* w : root->findChildren<QWidget*>())
        w->installEventFilter(f);
}

}  // namespace ovn::shell
