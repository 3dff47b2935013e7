/*
 * Sets the application's look and builds labels and buttons that match it. Colours, borders and
 * padding come from the style sheet, whose selectors compare the "ovnStyle" property, while fonts
 * are set on the widgets directly. A widget therefore shows its named colours only under a window
 * or application that carries the sheet.
 */
#include "app/common/gui/brand_style.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>

namespace ovn::gui {

// Qt tries the families in order, and the style hint guides its choice when none is installed.
QFont ui_font(int points, bool bold, bool underline) {
    QFont f;
    // Liberation Sans is metric-compatible with the Windows sans faces, so the
    // layout keeps its proportions where Segoe UI is missing.
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

// The names in the selectors must equal the property values set below and the constants in the
// header; a mismatch raises no error and just leaves the widget unstyled.
QString brand_style_sheet() {
    return QStringLiteral(
        "QLabel[ovnStyle=\"brandTitle\"] { color: #183153; }"
        "QLabel[ovnStyle=\"brandSub\"] { color: #5b6470; }"
        "QLabel[ovnStyle=\"section\"] { color: #183153; }"
        "QLabel[ovnStyle=\"link\"] { color: #1a5fb4; }"
        "QPushButton[ovnStyle=\"highlight\"] { color: white; background-color: #2f6fa8;"
        " border: 1px solid #1d4a72; padding: 5px 10px; }"
        "QPushButton[ovnStyle=\"highlight\"]:hover, QPushButton[ovnStyle=\"highlight\"]:pressed"
        " { color: white; background-color: #255a87; }"
        "QPushButton[ovnStyle=\"generate\"] { color: #172b4d; background-color: #f2a65a;"
        " border: 1px solid #b8732f; padding: 8px 10px; }"
        "QPushButton[ovnStyle=\"generate\"]:hover, QPushButton[ovnStyle=\"generate\"]:pressed"
        " { color: #0f1e30; background-color: #e9903d; }"
        "QPushButton[ovnStyle=\"generate\"]:disabled { color: #6b7280; background-color:"
        " #f5c79a; }");
}

void configure_brand_style(QApplication& app) {
#ifdef _WIN32
    const QString theme = QStringLiteral("windowsvista");
#else
    const QString theme = QStringLiteral("Fusion");
#endif
    // The factory returns null for a style it does not have, and the current one then stays.
    // setStyle takes ownership of the object.
    if (QStyle* s = QStyleFactory::create(theme))
        app.setStyle(s);
    app.setFont(ui_font(9));
}

// Qt does not re-evaluate property selectors when a property changes later, so a label already
// shown needs repolishing to take on a new style.
void set_label_style(QLabel* label, const char* style) {
    label->setProperty("ovnStyle", QString::fromLatin1(style));
}

// The parent owns the label; with a null parent that falls to the caller.
QLabel* styled_label(const QString& text, const char* style, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    set_label_style(l, style);
    l->setFont(font);
    return l;
}

QPushButton* make_highlight_button(QWidget* parent, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setProperty("ovnStyle", QStringLiteral("highlight"));
    b->setFont(ui_font(9, true));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The 12 extra pixels are added once, not per character: at an average of 7 pixels, 10 characters
// give 82.
int char_width(const QWidget* widget, int chars) {
    return widget->fontMetrics().averageCharWidth() * chars + 12;
}

QPushButton* make_generate_button(QWidget* parent, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setProperty("ovnStyle", QStringLiteral("generate"));
    b->setFont(ui_font(10, true));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace ovn::gui
