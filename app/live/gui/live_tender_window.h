#pragma once

// The live tender window: header with the maker's contacts, the two status
// lines, search and district filter, the list with its colours, tool tips and
// copy menu, and the action row. What it shows comes from the monitor; the
// rules behind it (filter, order, row texts, column fit) are the core's.
// GUI thread only.

#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "app/live/live_list.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;

namespace ovn::live::gui {

class LiveTenderModel;
class LiveTenderMonitor;

class LiveTenderWindow : public QWidget {
    Q_OBJECT
public:
    explicit LiveTenderWindow(LiveTenderMonitor* monitor);
    ~LiveTenderWindow() override;

    // Rebuilds the list from the monitor's records, the search and the filter.
    void populate_live_tender_tree();
    // Shows the monitor's two status lines.
    void update_status_lines();

    // The records the list shows, in its order (copies).
    std::vector<LiveTenderRecord> live_visible_records() const;
    // The record of the selected (else the focused) row, or null. Valid
    // until the list is rebuilt.
    const LiveTenderRecord* selected_live_tender() const;
    // Selects and focuses row `row` of the list.
    void select_row(int row);

    void copy_live_tender_id();
    void copy_live_tender_field(std::string_view key, std::string_view label);
    void copy_live_tender_row();
    // The copy menu of the row at `row` (which becomes the selected one).
    QMenu* live_tender_copy_menu(int row);

    void schedule_live_column_fit();
    void fit_live_columns();

    // The tool tip for the cell under `pos` (viewport coordinates).
    void live_tree_hover(const QPoint& pos);
    void hide_live_tooltip();
    // The tip shown now, or null.
    QLabel* tooltip() const;

    struct Widgets {
        QLabel* status = nullptr;  // first status line
        QLabel* next = nullptr;    // second status line
        QLineEdit* search = nullptr;
        QComboBox* district = nullptr;
        QTreeView* tree = nullptr;
        QPushButton* refresh = nullptr;
        QPushButton* open_portal = nullptr;
        QPushButton* open_tender = nullptr;
        QPushButton* copy_id = nullptr;
        QPushButton* copy_row = nullptr;
        QPushButton* save_pdf = nullptr;
        QPushButton* print = nullptr;
        QPushButton* export_csv = nullptr;
    };
    const Widgets& ui() const { return ui_; }
    LiveTenderModel* model() const { return model_; }

signals:
    // The window is closing; it is destroyed soon after.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_header();
    // A label showing `text` as a link that hands `address` to the desktop.
    QLabel* link_label(QWidget* parent, const QString& text, const QString& address,
                       const QString& accessible_name);
    QWidget* build_filters();
    void build_tree();
    QWidget* build_actions();
    void place_on_screen();
    void show_live_tender_copy_menu(const QPoint& pos);
    void set_clipboard(const std::string& text);

    LiveTenderMonitor* monitor_;
    Widgets ui_;
    LiveTenderModel* model_ = nullptr;
    QTimer* fit_timer_ = nullptr;
    QTimer* retime_timer_ = nullptr;
    QLabel* tip_ = nullptr;
    int tip_row_ = -1;
    int tip_column_ = -1;
};

}  // namespace ovn::live::gui
