// The shipped Unicode font registered with Qt: Devanagari is laid out with
// its glyphs, not boxes, whatever fonts the machine has.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/unicode_font.h"

namespace ovn::gui {
namespace {

// "भोपाल / सीहोर लोक सेवा केन्द्र"
const QString HINDI = QString::fromUtf8(
    "\u092D\u094B\u092A\u093E\u0932 / \u0938\u0940\u0939\u094B\u0930 \u0932\u094B\u0915 "
    "\u0938\u0947\u0935\u093E \u0915\u0947\u0928\u094D\u0926\u094D\u0930");

// The glyph runs of `text` in `font` and whether any glyph is missing.
struct Layout {
    QStringList families;
    bool missing = false;
};

Layout lay_out(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Layout out;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // A run no font could draw shows boxes: glyph 0, or a font without
        // a character map (asking its name then is not safe).
        const QRawFont raw = run.rawFont();
        bool boxes = !raw.isValid() || raw.fontTable("cmap").isEmpty();
        for (quint32 g : run.glyphIndexes())
            boxes = boxes || g == 0;
        if (boxes) {
            out.missing = true;
            continue;
        }
        out.families << raw.familyName();
    }
    return out;
}

TEST(UnicodeFont, RegisteredFontDrawsDevanagariInTheInterfaceFont) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    configure_brand_style(app);

    EXPECT_FALSE(register_unicode_font("/nonexistent/Lohit-Devanagari.ttf"));
    ASSERT_TRUE(register_unicode_font(OVN_UNICODE_FONT_FILE));
    for (const QFont& font : {ui_font(9), ui_font(10, true), QApplication::font()}) {
        const Layout l = lay_out(HINDI, font);
        EXPECT_FALSE(l.missing) << l.families.join(", ").toStdString();
        EXPECT_TRUE(l.families.contains(QStringLiteral("Lohit Devanagari"), Qt::CaseInsensitive))
            << l.families.join(", ").toStdString();
    }
    // Latin keeps the interface's own face.
    const Layout latin = lay_out(QStringLiteral("SEHORE"), ui_font(9));
    EXPECT_FALSE(latin.families.contains(QStringLiteral("Lohit Devanagari"), Qt::CaseInsensitive));
}

}  // namespace
}  // namespace ovn::gui
