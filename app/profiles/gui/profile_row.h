#pragma once

// The saved-profile row of the profile panel: "Saved Bidder Profile:", the
// drop-down of saved profiles and the profile commands. The row only reports
// the commands; the window hands them to the profile store and bidder text.

#include <QWidget>

namespace ovn::profiles::gui {

class ProfileRow : public QWidget {
    Q_OBJECT
public:
    // GUI thread only.
    explicit ProfileRow(QWidget* parent = nullptr);

signals:
    void save_requested();
    void backup_requested();
    void restore_requested();
    void import_requested();
    void export_requested();
};

}  // namespace ovn::profiles::gui
