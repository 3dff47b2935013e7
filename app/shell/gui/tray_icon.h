#pragma once

// The tray icon: a left click or double click asks for the window, its menu
// offers "Open Orvane", "Hide window to tray" and "Exit". It only reports
// actions ("show", "hide", "exit"); the main window carries them out.

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace ovn::shell {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QIcon& icon, const QString& tip, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon where the desktop has a tray; false when there is none.
    bool start();
    // Removes the icon. Never fails.
    void stop();
    // True from a successful start() until stop().
    bool present() const;

    // Menu texts in their order, for the window's tests and for accessibility.
    QMenu* menu() const { return menu_; }

signals:
    void action(const QString& name);

private:
    QIcon icon_;
    QString tip_;
    QMenu* menu_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace ovn::shell
