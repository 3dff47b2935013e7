#pragma once

// The About box: logo, title, product line, contacts as links, version and
// build, "Copy Support Info" and "Close".

#include <filesystem>

#include <QDialog>

class QPushButton;

namespace ovn::shell {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    // `main_window` is the window it belongs to and is centred on.
    AboutBox(QWidget* main_window, const std::filesystem::path& asset_dir);

    // Puts the support text on the clipboard and confirms it with an
    // information box. Failures are ignored.
    void copy_support_info();

    // Centres the box on its main window (never at a negative position).
    void place_on_main_window();

    QPushButton* copy_button() const { return copy_button_; }
    QPushButton* close_button() const { return close_button_; }

private:
    QPushButton* copy_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace ovn::shell
