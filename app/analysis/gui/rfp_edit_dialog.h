#pragma once

// "Detected Tender RFP - Edit Details": one labelled entry per editable RFP
// field, prefilled; "Save Details" (or Return) accepts, "Cancel" (or Escape)
// leaves everything as it was. The caller writes the values.

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;

namespace ovn::analysis::gui {

struct RfpEditEntry {
    QString key;
    QString label;
    QString value;
};

class RfpEditDialog : public QDialog {
    Q_OBJECT
public:
    // `focus_key` names the entry the cursor starts in (else the first).
    RfpEditDialog(const QList<RfpEditEntry>& entries, const QString& file_name,
                  const QString& focus_key, QWidget* parent);

    // The entries' texts as typed, by key.
    QList<RfpEditEntry> values() const;

private:
    QList<RfpEditEntry> entries_;
    QList<QLineEdit*> edits_;
};

}  // namespace ovn::analysis::gui
