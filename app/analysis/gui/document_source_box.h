#pragma once

// One side of the window's source row: "1. TENDER DOCUMENTS" or "2. BIDDER
// DOCUMENTS", its buttons and its status line. The box only reports what the
// operator asked for; the review workflow does it.

#include <QGroupBox>
#include <QString>

class QLabel;
class QPushButton;

namespace ovn::analysis::gui {

enum class DocumentSide { Tender, Bidder };

class DocumentSourceBox : public QGroupBox {
    Q_OBJECT
public:
    // The bidder side also offers "Select Signature / Seal". GUI thread only.
    explicit DocumentSourceBox(DocumentSide side, QWidget* parent = nullptr);

    DocumentSide side() const { return side_; }

    QString status() const;
    // The box's first command, where the keyboard starts in the window.
    QPushButton* add_folder_button() const { return add_folder_; }
    void set_status(const QString& text);

signals:
    void add_folder_requested();
    void add_files_requested();
    void clear_requested();
    // Bidder side only.
    void select_signature_requested();

private:
    QPushButton* add_folder_ = nullptr;
    DocumentSide side_;
    QLabel* status_ = nullptr;
};

}  // namespace ovn::analysis::gui
