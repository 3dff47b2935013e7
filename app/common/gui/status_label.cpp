/*
 * Shows a message on one line, cut to the width the widget has, with the whole text as tool tip
 * when the two differ. The cut text is worked out from text() at each paint and tool tip event, so
 * a resize or new text needs no bookkeeping.
 */
#include "app/common/gui/status_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QStyle>

namespace ovn::gui {

StatusLabel::StatusLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Ignored lets the layout set the width whatever the hint says.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setText(text);
}

bool StatusLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // A line break shown as a blank also counts as a difference.
        if (shown_text() != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

QSize StatusLabel::sizeHint() const {
    return minimumSizeHint();
}

QSize StatusLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().averageCharWidth() * 24 + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
}

QString StatusLabel::shown_text() const {
    QString one_line = text();
    one_line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(one_line, Qt::ElideRight, contentsRect().width());
}

void StatusLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), shown_text(), foregroundRole());
}

}  // namespace ovn::gui
