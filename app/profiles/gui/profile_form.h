#pragma once

// The Bidder Details form of the profile panel: its heading, one input per
// field of the bidder record in FIELDS order (the bidder type a read-only
// drop-down), the registration box, the SLA question and the notes.

#include <QWidget>

namespace ovn::profiles::gui {

class ProfileForm : public QWidget {
    Q_OBJECT
public:
    // GUI thread only. Each input is named by its label (the label's buddy).
    explicit ProfileForm(QWidget* parent = nullptr);
};

}  // namespace ovn::profiles::gui
