/*
 * Shows a modal form with one line edit per entry. The constructor copies the entries and creates
 * the edits in the same order, and values() later pairs the two lists by index. Nothing is written
 * back to the caller's entries; the dialog's result tells whether the typed values are to be used.
 */
#include "app/analysis/gui/rfp_edit_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/common/gui/brand_style.h"

namespace ovn::analysis::gui {

RfpEditDialog::RfpEditDialog(const QList<RfpEditEntry>& entries, const QString& file_name,
                             const QString& focus_key, QWidget* parent)
    : QDialog(parent), entries_(entries) {
    using ovn::gui::ui_font;
    setWindowTitle(QStringLiteral("Detected Tender RFP - Edit Details"));
    setObjectName(QStringLiteral("rfp_edit_dialog"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("EDIT THE DETAILS IF REQUIRED"), this);
    title->setFont(ui_font(11, true));
    v->addWidget(title);
    auto* note = new QLabel(
        QStringLiteral("These values were read from the RFP cover page. Correct anything that is "
                       "wrong;\nthe corrected value is used in Annexure-I, VIII, IX and X."),
        this);
    note->setFont(ui_font(8));
    v->addWidget(note);
    auto* file = new QLabel(file_name, this);
    // Without this the label would guess the format, and a file name that looks like markup would
    // be rendered instead of shown as it is.
    file->setTextFormat(Qt::PlainText);
    file->setFont(ui_font(8, true));
    v->addWidget(file);

    auto* form = new QFormLayout;
    QLineEdit* focus = nullptr;
    // Each pass must append exactly one edit, since values() relies on edits_[i] belonging to
    // entries_[i].
    for (const RfpEditEntry& e : entries_) {
        auto* edit = new QLineEdit(e.value, this);
        edit->setObjectName(QStringLiteral("rfp_edit_") + e.key);
        edit->setAccessibleName(e.label);
        edit->setMinimumWidth(ovn::gui::char_width(edit, 56));
        auto* label = new QLabel(e.label, this);
        label->setWordWrap(true);
        label->setBuddy(edit);
        form->addRow(label, edit);
        edits_.push_back(edit);
        // The first entry is taken as a fallback and replaced when a key matches. For keys a, b, c
        // and focus_key b, focus goes from a to b and stays there; an unknown key leaves it on a.
        if (focus == nullptr || e.key == focus_key)
            focus = edit;
    }
    v->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("Save Details"), this);
    save->setObjectName(QStringLiteral("rfp_edit_save"));
    save->setDefault(true);  // Return saves
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("rfp_edit_cancel"));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // With an empty entry list there is no edit to focus.
    if (focus != nullptr)
        focus->setFocus();
}

QList<RfpEditEntry> RfpEditDialog::values() const {
    // Works on a copy, so keys and labels carry over and entries_ keeps the prefilled values. The
    // typed texts are returned whether the dialog was accepted or rejected, so check its result
    // first.
    QList<RfpEditEntry> out = entries_;
    for (int i = 0; i < out.size(); ++i)
        out[i].value = edits_[i]->text();
    return out;
}

}  // namespace ovn::analysis::gui
