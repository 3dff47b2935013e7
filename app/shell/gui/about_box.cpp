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

#include "app/shell/gui/brand_style.h"
#include "app/shell/gui/link_label.h"
#include "app/shell/shell_settings.h"
#include "app/shell/support_info.h"

namespace ovn::shell {
namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QLabel* wrapped(const QString& text, const char* style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (style != nullptr)
        set_label_style(l, style);
    l->setWordWrap(true);
    l->setMaximumWidth(390);
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

}  // namespace

AboutBox::AboutBox(QWidget* main_window, const std::filesystem::path& asset_dir)
    : QDialog(main_window) {
    setWindowTitle(QStringLiteral("About ") + qs(APP));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(18, 18, 18, 18);
    box->setSpacing(0);
    box->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

    QPixmap logo;
    if (logo.load(QString::fromStdString((asset_dir / "logo_header.png").string()))) {
        auto* l = new QLabel(this);
        l->setPixmap(logo);
        box->addWidget(l, 0, Qt::AlignHCenter);
        box->addSpacing(8);
    }
    box->addWidget(styled_label(qs(APP), BRAND_TITLE, ui_font(18, true), this), 0,
                   Qt::AlignHCenter);
    box->addWidget(styled_label(qs(PRODUCT_LINE), BRAND_SUB, ui_font(10, true), this), 0,
                   Qt::AlignHCenter);
    box->addWidget(styled_label(qs(TAGLINE), BRAND_SUB, ui_font(10, true), this), 0,
                   Qt::AlignHCenter);
    box->addSpacing(12);
    box->addWidget(
        wrapped(
            QStringLiteral("Designed for professional preparation of Lok Seva Kendra Technical Bid "
                           "Documents."),
            nullptr, this),
        0, Qt::AlignHCenter);
    box->addSpacing(12);
    auto* contact = new QLabel(qs(OVN_CONTACT_NAME), this);
    contact->setFont(ui_font(9, true));
    box->addWidget(contact, 0, Qt::AlignHCenter);

    struct Row {
        const char* caption;
        QString text;
        QString address;
    };
    const Row rows[] = {
        {"Mobile / WhatsApp: ", qs(OVN_CONTACT_MOBILE),
         QString::fromStdString(messaging_link(OVN_CONTACT_MOBILE))},
        {"Email: ", qs(OVN_CONTACT_EMAIL), QString::fromStdString(mail_link(OVN_CONTACT_EMAIL))},
        {"Website: ", qs(OVN_WEBSITE_LABEL), qs(OVN_WEBSITE_URL)},
        {"All Tender List: ", qs(OVN_TENDER_MONITOR_LABEL), qs(OVN_TENDER_MONITOR_URL)},
        {"Download Latest Version: ", qs(OVN_DOWNLOAD_LABEL), qs(OVN_DOWNLOAD_URL)},
    };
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
    box->addWidget(
        wrapped(QStringLiteral("Version %1  |  Build: %2").arg(qs(VERSION), qs(BUILD_STAMP)),
                BRAND_SUB, this),
        0, Qt::AlignHCenter);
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

void AboutBox::copy_support_info() {
    if (QClipboard* cb = QApplication::clipboard()) {
        cb->clear();
        cb->setText(QString::fromStdString(support_info_text()));
    }
    QApplication::processEvents();
    QMessageBox::information(this, qs(APP), QStringLiteral("Support info copied."));
}

void AboutBox::place_on_main_window() {
    const QWidget* main = parentWidget();
    if (main == nullptr)
        return;
    adjustSize();
    const QRect m = main->frameGeometry();
    const QSize s = sizeHint();
    const int x = std::max(0, m.x() + (m.width() - s.width()) / 2);
    const int y = std::max(0, m.y() + (m.height() - s.height()) / 2);
    move(x, y);
}

}  // namespace ovn::shell
