#include "app/profiles/gui/profile_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/common/gui/brand_style.h"

namespace ovn::profiles::gui {

ProfileRow::ProfileRow(QWidget* parent) : QWidget(parent) {
    // As wide as its content: the window's status line takes the rest.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Saved Bidder Profile:"), this);
    row->addWidget(label);
    auto* profiles = new QComboBox(this);
    label->setBuddy(profiles);
    profiles->setEditable(true);
    profiles->lineEdit()->setAccessibleName(label->text());
    profiles->setInsertPolicy(QComboBox::NoInsert);
    profiles->addItem(QStringLiteral("New / Manual Entry"));
    profiles->setFixedWidth(ovn::gui::char_width(profiles, 43));
    row->addWidget(profiles);

    struct Command {
        QPushButton* button;
        void (ProfileRow::*signal)();
    };
    const Command commands[] = {
        {ovn::gui::make_highlight_button(this, QStringLiteral("Save Bidder Profile")),
         &ProfileRow::save_requested},
        {new QPushButton(QStringLiteral("Backup All Profiles"), this),
         &ProfileRow::backup_requested},
        {new QPushButton(QStringLiteral("Restore Profiles"), this), &ProfileRow::restore_requested},
        {new QPushButton(QStringLiteral("Import Bidder Details"), this),
         &ProfileRow::import_requested},
        {new QPushButton(QStringLiteral("Export Bidder Details"), this),
         &ProfileRow::export_requested},
    };
    for (const Command& c : commands) {
        row->addWidget(c.button);
        connect(c.button, &QPushButton::clicked, this, c.signal);
    }
}

}  // namespace ovn::profiles::gui
