#include "app/profiles/gui/profile_form.h"

#include <string>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/qt_convert.h"
#include "app/profiles/bidder_record.h"

namespace ovn::profiles::gui {
namespace {

using ovn::gui::char_width;
using ovn::gui::to_qstring;
using ovn::gui::ui_font;

// The field rows, then the registration box, the SLA question and the notes.
QGridLayout* make_fields(QWidget* form) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    int r = 0;
    for (const auto& f : FIELDS) {
        auto* label = new QLabel(to_qstring(f.label), form);
        QWidget* input = nullptr;
        if (f.key == "constitution") {
            auto* combo = new QComboBox(form);
            for (const auto& t : BIDDER_TYPES)
                combo->addItem(to_qstring(t));
            combo->setCurrentText(QStringLiteral("Proprietorship"));
            input = combo;
        } else {
            input = new QLineEdit(form);
        }
        input->setObjectName(QStringLiteral("field_") + to_qstring(f.key));
        // The label names the input for assistive technology.
        label->setBuddy(input);
        grid->addWidget(label, r, 0);
        grid->addWidget(input, r, 1);
        ++r;
    }

    auto* below = new QVBoxLayout;
    below->setSpacing(4);
    auto* entity_label = new QLabel(
        QStringLiteral("Entity Registration Certificates + issue dates (detected/imported; "
                       "software formats these into clean lines)"),
        form);
    below->addWidget(entity_label);
    auto* entity_text = new QPlainTextEdit(form);
    entity_label->setBuddy(entity_text);
    entity_text->setFixedHeight(entity_text->fontMetrics().lineSpacing() * 3 + 12);
    entity_text->setMinimumWidth(char_width(entity_text, 52));
    below->addWidget(entity_text);

    auto* sla_row = new QHBoxLayout;
    auto* sla_label = new QLabel(QStringLiteral("Already signed SLA in this district?"), form);
    sla_row->addWidget(sla_label);
    auto* sla_yesno = new QComboBox(form);
    sla_label->setBuddy(sla_yesno);
    sla_yesno->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
    sla_yesno->setFixedWidth(char_width(sla_yesno, 12));
    sla_row->addWidget(sla_yesno);
    sla_row->addStretch(1);
    below->addLayout(sla_row);

    auto* sla_names_label =
        new QLabel(QStringLiteral("Existing awarded LSK name(s) - comma separated"), form);
    below->addWidget(sla_names_label);
    auto* sla_names = new QLineEdit(form);
    sla_names_label->setBuddy(sla_names);
    below->addWidget(sla_names);
    for (const char* note :
         {"If No: Annexure-VIII will show Nil/None and table row NIL | NIL | NONE.",
          "Tip: Mouse wheel over any Bidder Details field scrolls this panel up/down."}) {
        auto* l = new QLabel(QString::fromLatin1(note), form);
        l->setFont(ui_font(8));
        below->addWidget(l);
    }
    grid->addLayout(below, r, 0, 1, 2);
    return grid;
}

}  // namespace

ProfileForm::ProfileForm(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(
        QStringLiteral("Bidder Profile & Details \u2014 Manual / Imported Text / Saved Profile"),
        this);
    heading->setFont(ui_font(11, true));
    v->addWidget(heading);
    v->addLayout(make_fields(this));
}

}  // namespace ovn::profiles::gui
