/*
 * Builds the form's widgets from the FIELDS table and copies plain values between them and
 * PanelValues. The constructor runs build_fields, which fills type_, edits_ and labels_; the other
 * methods look inputs up there by record key. The form connects no signals and applies no type
 * rules: set_values lets the type combo announce its change, so a caller that reacts to it has to
 * block it during the fill. The SLA inputs are built here but left out of values and set_values;
 * they are reached through their accessors.
 */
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
using ovn::gui::to_utf8;
using ovn::gui::ui_font;

void set_text_if_changed(QLineEdit* edit, const QString& text) {
    // Rewriting an unchanged text would move the operator's cursor.
    if (edit->text() != text)
        edit->setText(text);
}

}  // namespace

ProfileForm::ProfileForm(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(
        QStringLiteral("Bidder Profile & Details \u2014 Manual / Imported Text / Saved Profile"),
        this);
    heading->setFont(ui_font(11, true));
    heading->setWordWrap(true);
    v->addWidget(heading);
    // build_fields appends to this widget's layout, so v has to be installed before the call.
    build_fields();
}

// The field rows, then the registration box, the SLA question and the notes.
void ProfileForm::build_fields() {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    int r = 0;
    for (const auto& f : FIELDS) {
        auto* label = new QLabel(to_qstring(f.label), this);
        QWidget* input = nullptr;
        // The bidder type is the one field without an entry in edits_, so code that loops over
        // edits_ handles it apart.
        if (f.key == "constitution") {
            type_ = new QComboBox(this);
            for (const auto& t : BIDDER_TYPES)
                type_->addItem(to_qstring(t));
            // The first item added to an empty combo becomes current, which would be Individual.
            type_->setCurrentText(QStringLiteral("Proprietorship"));
            input = type_;
        } else {
            auto* edit = new QLineEdit(this);
            edits_[std::string(f.key)] = edit;
            input = edit;
        }
        labels_[std::string(f.key)] = label;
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
        this);
    entity_label->setWordWrap(true);
    below->addWidget(entity_label);
    entity_text_ = new QPlainTextEdit(this);
    entity_label->setBuddy(entity_text_);
    // Tab leaves the box like any other field; the lines need no tab characters.
    entity_text_->setTabChangesFocus(true);
    // Three text lines plus 12 pixels: 57 at a line spacing of 15.
    entity_text_->setFixedHeight(entity_text_->fontMetrics().lineSpacing() * 3 + 12);
    entity_text_->setMinimumWidth(char_width(entity_text_, 52));
    below->addWidget(entity_text_);

    auto* sla_row = new QHBoxLayout;
    auto* sla_label = new QLabel(QStringLiteral("Already signed SLA in this district?"), this);
    sla_row->addWidget(sla_label);
    sla_yesno_ = new QComboBox(this);
    sla_label->setBuddy(sla_yesno_);
    sla_yesno_->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
    sla_yesno_->setFixedWidth(char_width(sla_yesno_, 12));
    sla_row->addWidget(sla_yesno_);
    sla_row->addStretch(1);
    below->addLayout(sla_row);

    auto* sla_names_label =
        new QLabel(QStringLiteral("Existing awarded LSK name(s) - comma separated"), this);
    below->addWidget(sla_names_label);
    sla_names_ = new QLineEdit(this);
    sla_names_label->setBuddy(sla_names_);
    below->addWidget(sla_names_);
    for (const char* note :
         {"If No: Annexure-VIII will show Nil/None and table row NIL | NIL | NONE.",
          "Tip: Mouse wheel over any Bidder Details field scrolls this panel up/down."}) {
        auto* l = new QLabel(QString::fromLatin1(note), this);
        l->setFont(ui_font(8));
        below->addWidget(l);
    }
    // r now counts the 22 field rows, so this block takes row 22, across both columns.
    grid->addLayout(below, r, 0, 1, 2);
    // The cast holds because the constructor installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(grid);
}

// Null for an unknown key and for "constitution", which is a combo. std::less<> in the map allows
// the search by string_view without building a string.
QLineEdit* ProfileForm::field_edit(std::string_view key) const {
    const auto it = edits_.find(key);
    return it == edits_.end() ? nullptr : it->second;
}

PanelValues ProfileForm::values() const {
    PanelValues v;
    v.fields["constitution"] = to_utf8(type_->currentText());
    for (const auto& [key, edit] : edits_)
        v.fields[key] = to_utf8(edit->text());
    v.entity_text = to_utf8(entity_text_->toPlainText());
    // The box's read-only state is the stored lock; set_values writes it back the same way.
    v.entity_locked = entity_text_->isReadOnly();
    return v;
}

// Sets the type first and the edits after it, so a handler of the type's signal would still see
// the previous field texts.
void ProfileForm::set_values(const PanelValues& values) {
    const QString type = to_qstring(values.field("constitution"));
    // A restored record may hold a constitution that is no bidder type: it is
    // shown as it is, so that saving the profile again keeps it.
    if (type_->findText(type) < 0)
        type_->addItem(type);
    // A combo that is not editable ignores a text it does not list, so the entry has to be in the
    // list by now.
    type_->setCurrentText(type);
    for (const auto& [key, edit] : edits_)
        set_text_if_changed(edit, to_qstring(values.field(key)));
    const QString entity = to_qstring(values.entity_text);
    // setPlainText resets the cursor and the undo history, so an equal text is left alone.
    if (entity_text_->toPlainText() != entity)
        entity_text_->setPlainText(entity);
    entity_text_->setReadOnly(values.entity_locked);
}

// Changes labels and enabled states alone; the texts stay, and values still reads a disabled
// input. The keys used here have to be in FIELDS, since at throws for a missing one.
void ProfileForm::show_type_view(const TypeView& view) {
    labels_.at("firm_name")->setText(to_qstring(view.firm_label));
    labels_.at("proprietor_name")->setText(to_qstring(view.proprietor_label));
    labels_.at("address")->setText(to_qstring(view.address_label));
    labels_.at("gstin")->setText(to_qstring(view.gstin_label));
    edits_.at("proprietor_name")->setEnabled(view.signatory_and_gstin_enabled);
    edits_.at("gstin")->setEnabled(view.signatory_and_gstin_enabled);
}

}  // namespace ovn::profiles::gui
