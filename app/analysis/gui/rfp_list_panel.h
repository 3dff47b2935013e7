#pragma once

// The detected tender RFPs in the window's left pane: the heading, the RFP
// list (the review workflow fills it), the row actions and their help text.

#include <QWidget>

namespace ovn::analysis::gui {

class RfpListPanel : public QWidget {
    Q_OBJECT
public:
    // GUI thread only.
    explicit RfpListPanel(QWidget* parent = nullptr);

signals:
    void edit_details_requested();
    void attach_receipt_requested();
    void remove_receipt_requested();
};

}  // namespace ovn::analysis::gui
