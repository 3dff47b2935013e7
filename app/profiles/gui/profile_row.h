#pragma once

// The saved-profile row of the profile panel: "Saved Bidder Profile:", the
// drop-down of saved profiles and the profile commands. The row only reports
// the commands and the drop-down's keys; the panel acts on them.

#include <QLineEdit>
#include <QWidget>

class QComboBox;
class QLayout;

namespace ovn::profiles::gui {

// The drop-down's edit field: Enter and leaving the field are reported
// instead of being handled by the drop-down itself, also while the search
// list is open (it forwards key presses straight to this field; the key
// releases stay with the list, so the search follows the text edits).
class ProfileSearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ProfileSearchEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

signals:
    void enter_pressed();
    void left();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class ProfileRow : public QWidget {
    Q_OBJECT
public:
    // GUI thread only.
    explicit ProfileRow(QWidget* parent = nullptr);

    QComboBox* profile_combo() const { return profiles_; }
    ProfileSearchEdit* search_edit() const { return search_; }
    // Appends a widget of the window (its other commands, its status line)
    // to the row, wrapping with it on a small screen.
    void add_to_row(QWidget* widget);

signals:
    void save_requested();
    void backup_requested();
    void restore_requested();
    void import_requested();
    void export_requested();

private:
    QComboBox* profiles_ = nullptr;
    ProfileSearchEdit* search_ = nullptr;
    QLayout* row_ = nullptr;
};

}  // namespace ovn::profiles::gui
