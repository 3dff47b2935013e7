/*
 * Builds the tender or the bidder box from one set of texts picked by side, so that both sides
 * share the same layout code. Each click is passed straight on as one of the box's own signals,
 * and nothing here changes the status line in answer to a click. The status text is set at
 * construction and afterwards through set_status().
 */
#include "app/analysis/gui/document_source_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/status_label.h"

namespace ovn::analysis::gui {
namespace {

struct SideTexts {
    QString title;
    QString initial_status;
    // The buttons' texts with their Alt-letters, different on each side.
    QString add_folder;
    QString add_files;
    // The buttons' texts are the same on both sides; their accessible names
    // say which side they serve.
    QString noun;
};

// Every value other than Tender gets the bidder texts. The Alt-letters are F and P here against O
// and L there, because both boxes stand in one window and a shared letter would be ambiguous.
SideTexts texts_of(DocumentSide side) {
    if (side == DocumentSide::Tender) {
        return {QStringLiteral("1. TENDER DOCUMENTS"),
                QStringLiteral("No tender documents selected"), QStringLiteral("Add &Folder"),
                QStringLiteral("Add &PDF File(s)"), QStringLiteral("tender")};
    }
    return {QStringLiteral("2. BIDDER DOCUMENTS"), QStringLiteral("No bidder documents selected"),
            QStringLiteral("Add F&older"), QStringLiteral("Add PDF Fi&le(s)"),
            QStringLiteral("bidder")};
}

}  // namespace

DocumentSourceBox::DocumentSourceBox(DocumentSide side, QWidget* parent)
    : QGroupBox(parent), side_(side) {
    const SideTexts t = texts_of(side);
    setTitle(t.title);
    auto* v = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;

    // The noun goes into both names: the tender side gives "Add tender folder" for assistive
    // technology and "add_tender_folder" as the object name, which code or style sheets can look
    // up.
    auto* add_folder = ovn::gui::make_highlight_button(this, t.add_folder);
    add_folder->setAccessibleName(QStringLiteral("Add %1 folder").arg(t.noun));
    add_folder->setObjectName(QStringLiteral("add_%1_folder").arg(t.noun));
    auto* add_files = ovn::gui::make_highlight_button(this, t.add_files);
    add_files->setAccessibleName(QStringLiteral("Add %1 PDF files").arg(t.noun));
    add_files->setObjectName(QStringLiteral("add_%1_files").arg(t.noun));
    // Kept as a member because add_folder_button() hands it out; the other buttons are reached
    // only through their signals.
    add_folder_ = add_folder;
    buttons->addWidget(add_folder);
    buttons->addWidget(add_files);
    connect(add_folder, &QPushButton::clicked, this, &DocumentSourceBox::add_folder_requested);
    connect(add_files, &QPushButton::clicked, this, &DocumentSourceBox::add_files_requested);
    // The tender box never creates this button, so it never emits select_signature_requested().
    if (side == DocumentSide::Bidder) {
        auto* signature =
            ovn::gui::make_highlight_button(this, QStringLiteral("Select Sig&nature / Seal"));
        signature->setObjectName(QStringLiteral("select_signature"));
        buttons->addWidget(signature);
        connect(signature, &QPushButton::clicked, this,
                &DocumentSourceBox::select_signature_requested);
    }
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setAccessibleName(QStringLiteral("Clear %1 documents").arg(t.noun));
    clear->setObjectName(QStringLiteral("clear_%1").arg(t.noun));
    buttons->addWidget(clear);
    connect(clear, &QPushButton::clicked, this, &DocumentSourceBox::clear_requested);
    // The stretch comes after the last button, so spare width collects on the right and the
    // buttons stay together on the left.
    buttons->addStretch(1);
    v->addLayout(buttons);

    // A long list of files must not widen the box.
    status_ = new ovn::gui::StatusLabel(t.initial_status, this);
    status_->setObjectName(QStringLiteral("%1_status").arg(t.noun));
    v->addWidget(status_);
}

QString DocumentSourceBox::status() const {
    return status_->text();
}

void DocumentSourceBox::set_status(const QString& text) {
    status_->setText(text);
}

}  // namespace ovn::analysis::gui
