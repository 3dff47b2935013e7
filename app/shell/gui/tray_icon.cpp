/*
 * Maps menu choices and clicks on the icon to action() signals. The menu lives as long as the
 * object, while the system icon exists only between start() and stop(), so the pair can be
 * repeated.
 */
#include "app/shell/gui/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace ovn::shell {

TrayIcon::TrayIcon(const QIcon& icon, const QString& tip, QObject* parent)
    : QObject(parent), icon_(icon), tip_(tip.left(127)), menu_(new QMenu) {
    connect(menu_->addAction(QStringLiteral("Open Orvane")), &QAction::triggered, this,
            [this] { emit action(QStringLiteral("show")); });
    connect(menu_->addAction(QStringLiteral("Hide window to tray")), &QAction::triggered, this,
            [this] { emit action(QStringLiteral("hide")); });
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Exit")), &QAction::triggered, this,
            [this] { emit action(QStringLiteral("exit")); });
}

TrayIcon::~TrayIcon() {
    // The icon refers to the menu, so it must go first.
    stop();
    delete menu_;  // a menu has no parent widget here
}

bool TrayIcon::start() {
    // A second start() keeps the existing icon and still counts as success.
    if (tray_ != nullptr)
        return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    tray_ = new QSystemTrayIcon(icon_, this);
    tray_->setToolTip(tip_);
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Other reasons, such as a middle click or the request for the context menu, emit nothing.
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) {
            emit action(QStringLiteral("show"));
        }
    });
    tray_->show();
    return true;
}

void TrayIcon::stop() {
    if (tray_ == nullptr)
        return;
    tray_->hide();
    tray_->setContextMenu(nullptr);
    delete tray_;
    // The null pointer makes a repeated stop() harmless and lets start() build a new icon.
    tray_ = nullptr;
}

bool TrayIcon::present() const {
    return tray_ != nullptr && tray_->isVisible();
}

}  // namespace ovn::shell
