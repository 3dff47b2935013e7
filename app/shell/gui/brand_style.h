#pragma once

// Fonts, colours and the named styles of the main window and its dialogs.

#include <QFont>
#include <QString>
#include <QTextCharFormat>

class QApplication;
class QLabel;
class QPushButton;
class QWidget;

namespace ovn::shell {

// Named label styles; the colours are those of the brand.
inline constexpr const char* BRAND_TITLE = "BrandTitle.TLabel";  // #183153
inline constexpr const char* BRAND_SUB = "BrandSub.TLabel";      // #5b6470
inline constexpr const char* SECTION = "Section.TLabel";         // #183153
inline constexpr const char* LINK = "Link.TLabel";               // #1a5fb4, underlined

// "Segoe UI" at `points`, falling back to the platform's sans-serif face.
QFont ui_font(int points, bool bold = false, bool underline = false);

// Widget style ("windowsvista" on Windows, else "Fusion"), the default font
// Segoe UI 9 and the style sheet of the named styles. GUI thread only.
void _configure_brand_style(QApplication& app);

// The style sheet of the named styles and the coloured buttons; also applied
// to top-level windows of their own (splash) by callers that need it.
QString brand_style_sheet();

// Gives `label` a named style (one of the constants above).
void set_label_style(QLabel* label, const char* style);

// A label in a named style with the given font.
QLabel* styled_label(const QString& text, const char* style, const QFont& font,
                     QWidget* parent = nullptr);

// The highlighted button for steps the operator must not miss: white bold text
// on #2f6fa8, #255a87 when active or pressed.
QPushButton* _mk_tk_button(QWidget* parent, const QString& text);

// The generate button: #172b4d on #f2a65a, #0f1e30 on #e9903d when active.
QPushButton* make_generate_button(QWidget* parent, const QString& text);

// Text styles of the readiness box: "bad", "ok", "head", "rfpdetail"; any
// other name gives the plain format.
QTextCharFormat readiness_format(const QString& tag);

}  // namespace ovn::shell
