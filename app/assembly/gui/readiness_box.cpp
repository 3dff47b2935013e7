/*
 * Shows the readiness lines as styled text and keeps the first error in view. show_lines rebuilds
 * the text and records the error's index; scroll_to_first_error turns that index into a scroll
 * position, and runs again on a resize because wrapping moves the lines.
 */
#include "app/assembly/gui/readiness_box.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/qt_convert.h"

namespace ovn::assembly::gui {

ReadinessBox::ReadinessBox(QWidget* parent) : QTextEdit(parent) {
    setAccessibleName(QStringLiteral("Bid readiness check"));
    setReadOnly(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Ten lines at least, more when the pane has room (the pane scrolls on a
    // small screen instead).
    setMinimumHeight(fontMetrics().lineSpacing() * 10 + 2 * frameWidth() +
                     static_cast<int>(document()->documentMargin() * 2));
}

void ReadinessBox::show_lines(const std::vector<ReadinessLine>& lines) {
    clear();
    QTextCursor cursor(document());
    // Reset on each rewrite, or a list without errors would still scroll to the former error's
    // place.
    first_error_ = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ReadinessLine& l = lines[i];
        if (first_error_ < 0 && l.text.starts_with("ERROR: "))
            first_error_ = static_cast<int>(i);
        // The closing newline makes entry i text block i, as long as no entry holds a newline
        // itself; first_error_ relies on this.
        cursor.insertText(ovn::gui::to_qstring(l.text) + QLatin1Char('\n'),
                          readiness_format(ovn::gui::to_qstring(l.style)));
    }
    scroll_to_first_error();
}

void ReadinessBox::resizeEvent(QResizeEvent* event) {
    // The base class must take the new width first, as the block positions read next depend on the
    // wrapping.
    QTextEdit::resizeEvent(event);
    scroll_to_first_error();
}

void ReadinessBox::scroll_to_first_error() {
    QScrollBar* bar = verticalScrollBar();
    if (first_error_ < 0) {
        bar->setValue(0);
        return;
    }
    const QTextBlock block = document()->findBlockByNumber(first_error_);
    const int top = static_cast<int>(document()->documentLayout()->blockBoundingRect(block).top());
    // An error near the end cannot reach the top: with top 900 and a maximum of 700 the bar stops
    // at 700.
    bar->setValue(std::min(top, bar->maximum()));
}

QTextCharFormat readiness_format(const QString& tag) {
    using ovn::gui::ui_font;
    QTextCharFormat f;
    if (tag == QLatin1String("bad")) {
        f.setForeground(QColor(0xb0, 0x00, 0x20));
    } else if (tag == QLatin1String("ok")) {
        f.setForeground(QColor(0x00, 0x64, 0x00));
    } else if (tag == QLatin1String("head")) {
        f.setFont(ui_font(10, true));
    } else if (tag == QLatin1String("rfpdetail")) {
        f.setFont(ui_font(10, true));
        f.setForeground(QColor(0x17, 0x2b, 0x4d));
    }
    return f;
}

}  // namespace ovn::assembly::gui
