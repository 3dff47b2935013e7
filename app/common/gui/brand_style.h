#pragma once

// Fonts, colours and the named styles of every window and panel. A widget
// takes a named style through its "ovnStyle" property, which the style sheet
// below matches.

#include <QFont>
#include <QString>

class QApplication;
class QLabel;
class QPushButton;
class QWidget;

namespace ovn::gui {

// Named label styles; the colours are those of the brand.
inline constexpr const char* BRAND_TITLE = "brandTitle";  // #183153
inline constexpr const char* BRAND_SUB = "brandSub";      // #5b6470
inline constexpr const char* SECTION = "section";         // #183153
inline constexpr const char* LINK = "link";               // #1a5fb4, underlined

// "Segoe UI" at `points`, falling back to the platform's sans-serif face.
QFont ui_font(int points, bool bold = false, bool underline = false);

// Widget style ("windowsvista" on Windows, else "Fusion") and the default
// font Segoe UI 9. GUI thread only.
void configure_brand_style(QApplication& app);

// The style sheet of the named styles and the coloured buttons, set on each
// top-level window that shows them.
QString brand_style_sheet();

// Gives `label` a named style (one of the constants above).
void set_label_style(QLabel* label, const char* style);

// A label in a named style with the given font.
QLabel* styled_label(const QString& text, const char* style, const QFont& font,
                     QWidget* parent = nullptr);

// The highlighted button for steps the operator must not miss: white bold text
// on #2f6fa8, #255a87 when active or pressed.
QPushButton* make_highlight_button(QWidget* parent, const QString& text);

// Width of `chars` average characters of the widget's font: entries and
// drop-downs are sized in characters.
int char_width(const QWidget* widget, int chars);

// The generate button: #172b4d on #f2a65a, #0f1e30 on #e9903d when active.
QPushButton* make_generate_button(QWidget* parent, const QString& text);

}  // namespace ovn::gui
