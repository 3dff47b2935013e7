/*
 * Builds the splash in the constructor as one column of centred labels inside a frame, where only
 * the logo row depends on a file. place_on_screen() measures that finished column through
 * sizeHint(), then resizes and moves the window. Neither step shows it; that is left to the
 * caller.
 */
#include "app/shell/gui/brand_splash.h"

#include <algorithm>

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/qt_convert.h"
#include "app/shell/shell_settings.h"

namespace ovn::shell {
namespace {

QLabel* coloured(const QString& text, const QFont& font, const char* colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                         .arg(QLatin1String(colour)));
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

}  // namespace

BrandSplash::BrandSplash(const std::filesystem::path& asset_dir)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Closing the splash also deletes it, so it must be created with new and not be used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("splashFrame"));
    // The selector matches the object name set above, which keeps the border on the frame and off
    // the labels inside it.
    frame->setStyleSheet(
        QStringLiteral("#splashFrame { background: white; border: 1px solid #183153; }"));
    outer->addWidget(frame);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(20, 0, 20, 0);
    box->setSpacing(0);
    box->addStretch(1);

    QPixmap logo;
    // Without a readable logo its spacing is left out too, so no gap remains.
    if (logo.load(gui::path_to_qstring(asset_dir / "logo_header.png"))) {
        auto* l = new QLabel(frame);
        l->setPixmap(logo);
        l->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        box->addSpacing(18);
        box->addWidget(l, 0, Qt::AlignHCenter);
        box->addSpacing(8);
    }
    box->addWidget(
        coloured(gui::to_qstring(window_title()), gui::ui_font(20, true), "#183153", frame));
    box->addSpacing(2);
    box->addWidget(
        coloured(gui::to_qstring(PRODUCT_LINE), gui::ui_font(10, true), "#5b6470", frame));
    box->addSpacing(4);
    box->addWidget(coloured(gui::to_qstring(TAGLINE), gui::ui_font(9), "#d96b1f", frame));
    box->addSpacing(16);
    box->addStretch(1);
}

void BrandSplash::place_on_screen() {
    const QSize hint = sizeHint();
    // A hint of 400 x 200 gives 440 x 210; a hint of 300 x 150 gives the minimum, 380 x 190.
    const int w = std::max(380, hint.width() + 40);
    const int h = std::max(190, hint.height() + 10);
    resize(w, h);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // On a 1920 x 1080 screen at the origin, a 380 x 190 splash lands at 770, 445.
        move(std::max(0, s.x() + (s.width() - w) / 2), std::max(0, s.y() + (s.height() - h) / 2));
    }
}

}  // namespace ovn::shell
