#include "app/assembly/gui/readiness_box.h"

#include <QColor>

#include "app/common/gui/brand_style.h"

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
