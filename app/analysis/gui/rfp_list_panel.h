#pragma once

// The detected tender RFPs in the window's left pane: the heading, the RFP
// list, the row actions and their help text. The panel shows the rows it is
// given and reports what the operator asked for; the review workflow decides.

#include <QList>
#include <QStringList>
#include <QWidget>

#include <vector>

class QTreeWidget;

namespace ovn::analysis::gui {

// The RFP list's column widths for `available` pixels: the standard widths
// (58, 95, 175, 170, 80, 150) when they fit; otherwise the LSK, reference
// and receipt columns give way in proportion, each down to its entry in
// `narrowest` (its heading's width; 60 pixels when absent), so that every
// column and heading stays in sight.
std::vector<int> rfp_column_widths(int available, const std::vector<int>& narrowest = {});

class RfpListPanel : public QWidget {
    Q_OBJECT
public:
    // GUI thread only.
    explicit RfpListPanel(QWidget* parent = nullptr);

    // Replaces every row: Apply mark, district, LSK, reference, date, receipt.
    // `keep_current`: the same RFPs in the same order (a correction or a
    // receipt), so the row in hand stays selected for the next command.
    void set_rows(const QList<QStringList>& rows, bool keep_current = false);
    // Only the Apply marks, rows kept (and the selection with them).
    void set_marks(const QStringList& marks);
    // The selected row, else the focused one; -1 without either.
    int current_row() const;
    QTreeWidget* tree() const { return tree_; }

signals:
    void edit_details_requested();
    void attach_receipt_requested();
    void remove_receipt_requested();
    // A click in the Apply column or the space bar on a row.
    void toggle_requested(int row);
    // A double click on a district, LSK, reference or date cell: the field's key.
    void edit_field_requested(int row, const QString& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit_columns();

    QTreeWidget* tree_ = nullptr;
};

}  // namespace ovn::analysis::gui
