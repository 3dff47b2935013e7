#include "app/profiles/gui/profile_row.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/flow_layout.h"

namespace ovn::profiles::gui {

// Both the main and the keypad Enter are caught. Skipping the base class also keeps QLineEdit from
// emitting returnPressed, to which the combo would react.
void ProfileSearchEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key goes no further: the drop-down would pick an entry by itself.
        event->accept();
        emit enter_pressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ProfileSearchEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The search list taking the focus for a moment is not leaving.
    if (event->reason() != Qt::PopupFocusReason)
        emit left();
}

ProfileRow::ProfileRow(QWidget* parent) : QWidget(parent) {
    // One line when the window is wide enough, more on a small screen.
    auto* row = new ovn::gui::FlowLayout(this);
    row_ = row;
    auto* label = new QLabel(QStringLiteral("Saved Bidder Profile:"), this);
    row->addWidget(label);
    auto* profiles = new QComboBox(this);
    profiles_ = profiles;
    label->setBuddy(profiles);
    profiles->setEditable(true);
    search_ = new ProfileSearchEdit(profiles);
    profiles->setLineEdit(search_);
    // A drop-down picks the entry matching its text when the field is left;
    // here that would load the profile again over the operator's edits.
    // Leaving only puts the text back (the panel's focus-out rule).
    QObject::disconnect(search_, &QLineEdit::editingFinished, profiles, nullptr);
    // No inline completion: typing is a search, not a pick.
    profiles->setCompleter(nullptr);
    search_->setAccessibleName(label->text());
    profiles->setInsertPolicy(QComboBox::NoInsert);
    profiles->addItem(QStringLiteral("New / Manual Entry"));
    profiles->setFixedWidth(ovn::gui::char_width(profiles, 43));
    row->addWidget(profiles);

    struct Command {
        QPushButton* button;
        void (ProfileRow::*signal)();
    };
    const Command commands[] = {
        {ovn::gui::make_highlight_button(this, QStringLiteral("&Save Bidder Profile")),
         &ProfileRow::save_requested},
        {new QPushButton(QStringLiteral("Backup All Profiles"), this),
         &ProfileRow::backup_requested},
        {new QPushButton(QStringLiteral("Restore Profiles"), this), &ProfileRow::restore_requested},
        {new QPushButton(QStringLiteral("&Import Bidder Details"), this),
         &ProfileRow::import_requested},
        {new QPushButton(QStringLiteral("E&xport Bidder Details"), this),
         &ProfileRow::export_requested},
    };
    for (const Command& c : commands) {
        row->addWidget(c.button);
        connect(c.button, &QPushButton::clicked, this, c.signal);
    }
}

}  // namespace ovn::profiles::gui

namespace ovn::profiles::gui {

void ProfileRow::add_to_row(QWidget* widget) {
    row_->addWidget(widget);
}

}  // namespace ovn::profiles::gui
