/*
 * Builds the About dialog and handles its two actions, copying the support text and placing itself
 * over its parent window. The constructor stacks everything in one vertical layout whose size is
 * fixed to its contents, so the dialog's size follows its text and logo. The caller constructs it,
 * calls place_on_main_window() and then shows it; the placement works before showing because it
 * forces the layout to settle first. Closing the dialog destroys it.
 */
#include "app/shell/gui/about_box.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/qt_convert.h"
#include "app/common/gui/wrapped_label.h"
#include "app/shell/gui/link_label.h"
#include "app/shell/shell_settings.h"
#include "app/shell/support_info.h"

namespace ovn::shell {
namespace {

using gui::to_qstring;
using gui::ui_font;

// A null style leaves the label with its default look, as the description paragraph below uses it.
QLabel* wrapped(const QString& text, const char* style, QWidget* parent) {
    auto* l = new gui::WrappedLabel(text, 390, parent);
    if (style != nullptr)
        gui::set_label_style(l, style);
    // Centred by its own alignment: a label the layout aligns gets its one-line
    // height, and its second line is cut.
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

}  // namespace

// The box must be created with new, because WA_DeleteOnClose makes Qt delete it after it closes.
// Pointers to it or its buttons are dangling from then on, so a caller that keeps one needs a
// QPointer.
AboutBox::AboutBox(QWidget* main_window, const std::filesystem::path& asset_dir)
    : QDialog(main_window) {
    setWindowTitle(QStringLiteral("About ") + to_qstring(APP));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(18, 18, 18, 18);
    box->setSpacing(0);
    box->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

    QPixmap logo;
    // The logo is optional: if the image does not load, neither the label nor its spacing is added
    // and the title moves to the top.
    if (logo.load(gui::path_to_qstring(asset_dir / "logo_header.png"))) {
        auto* l = new QLabel(this);
        l->setPixmap(logo);
        box->addWidget(l, 0, Qt::AlignHCenter);
        box->addSpacing(8);
    }
    box->addWidget(gui::styled_label(to_qstring(APP), gui::BRAND_TITLE, ui_font(18, true), this), 0,
                   Qt::AlignHCenter);
    box->addWidget(
        gui::styled_label(to_qstring(PRODUCT_LINE), gui::BRAND_SUB, ui_font(10, true), this), 0,
        Qt::AlignHCenter);
    box->addWidget(gui::styled_label(to_qstring(TAGLINE), gui::BRAND_SUB, ui_font(10, true), this),
                   0, Qt::AlignHCenter);
    box->addSpacing(12);
    box->addWidget(
        wrapped(
            QStringLiteral("Designed for professional preparation of Lok Seva Kendra Technical Bid "
                           "Documents."),
            nullptr, this));
    box->addSpacing(12);
    auto* contact = new QLabel(to_qstring(OVN_CONTACT_NAME), this);
    contact->setFont(ui_font(9, true));
    box->addWidget(contact, 0, Qt::AlignHCenter);

    struct Row {
        const char* caption;
        QString text;
        QString address;
    };
    const Row rows[] = {
        {"Mobile / WhatsApp: ", to_qstring(OVN_CONTACT_MOBILE),
         to_qstring(messaging_link(OVN_CONTACT_MOBILE))},
        {"Email: ", to_qstring(OVN_CONTACT_EMAIL), to_qstring(mail_link(OVN_CONTACT_EMAIL))},
        {"Website: ", to_qstring(OVN_WEBSITE_LABEL), to_qstring(OVN_WEBSITE_URL)},
        {"All Tender List: ", to_qstring(OVN_TENDER_MONITOR_LABEL),
         to_qstring(OVN_TENDER_MONITOR_URL)},
        {"Download Latest Version: ", to_qstring(OVN_DOWNLOAD_LABEL), to_qstring(OVN_DOWNLOAD_URL)},
    };
    // The equal stretches on both sides keep caption and link together as one centred pair.
    // Without them the layout would spread the two labels across the width of the box.
    for (const auto& r : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addStretch(1);
        line->addWidget(new QLabel(QString::fromLatin1(r.caption), this));
        line->addWidget(make_link_label(this, r.text, r.address));
        line->addStretch(1);
        box->addLayout(line);
    }
    box->addSpacing(6);
    box->addWidget(wrapped(QStringLiteral("Version %1  |  Build: %2")
                               .arg(to_qstring(VERSION), to_qstring(BUILD_STAMP)),
                           gui::BRAND_SUB, this));
    box->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    copy_button_ = new QPushButton(QStringLiteral("Copy Support Info"), this);
    close_button_ = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(copy_button_);
    buttons->addWidget(close_button_);
    buttons->addStretch(1);
    box->addLayout(buttons);

    connect(copy_button_, &QPushButton::clicked, this, &AboutBox::copy_support_info);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::close);
}

// The information box is modal and runs its own event loop, so this call returns only once the
// user has dismissed it. A missing clipboard just skips the copy.
void AboutBox::copy_support_info() {
    if (QClipboard* cb = QApplication::clipboard()) {
        cb->clear();
        cb->setText(to_qstring(support_info_text()));
    }
    QApplication::processEvents();
    QMessageBox::information(this, to_qstring(APP), QStringLiteral("Support info copied."));
}

// Without a parent the box keeps the position the window system gives it.
void AboutBox::place_on_main_window() {
    const QWidget* main = parentWidget();
    if (main == nullptr)
        return;
    adjustSize();
    const QRect m = main->frameGeometry();
    const QSize s = sizeHint();
    // Half the spare width is added to the parent's left edge: a parent at x 100, 1200 wide, with
    // a box 500 wide gives 100 + 350 = 450. A parent at x -400, 600 wide, gives -350, which is
    // raised to 0. Height works the same way.
    const int x = std::max(0, m.x() + (m.width() - s.width()) / 2);
    const int y = std::max(0, m.y() + (m.height() - s.height()) / 2);
    move(x, y);
}

}  // namespace ovn::shell
