#pragma once

// The main window, class App: owns every widget and field of the application
// state, on the GUI thread only. The operations behind most buttons belong to
// other subsystems, which connect to the widgets exposed below.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QMainWindow>
#include <QString>

#include "app/shell/gui/gui_thread.h"
#include "app/shell/startup.h"
#include "app/shell/update_check.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTextEdit;
class QTreeWidget;

namespace ovn::shell {

class AboutBox;
class ClickableLabel;
class TrayIcon;

struct AppOptions {
    AppFolders folders;
    UpdateCheckSettings update_check = default_update_check_settings();
    // Start-up jobs on timers (update check); tests start them by hand.
    bool schedule_startup_jobs = true;
    // Tray icon where the desktop offers a tray.
    bool use_tray = true;
    // Ends the event loop as the last step of the exit; QCoreApplication::exit(0)
    // when empty.
    std::function<void()> end_event_loop;
};

class App : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window hidden. GUI thread only.
    explicit App(AppOptions options, QWidget* parent = nullptr);
    ~App() override;

    const AppFolders& folders() const { return options_.folders; }

    // --- progress and threads ---------------------------------------------
    // GUI thread: clamps the whole-number part of `value` to 0..100, shows it
    // and `text` (progress text and status line), repaints them at once.
    void set_progress(double value, const QString& text);
    // Any thread: queues set_progress on the GUI thread and returns at once.
    void _progress_ts(double pct, const std::string& msg);
    // For workers: queues functions on this window's GUI thread.
    const GuiPoster& gui_poster() const { return poster_; }

    // --- start-up and exit ---------------------------------------------------
    // Size and position from the screen (fallback 1180 x 760), minimum 960 x 620.
    void _set_responsive_window();
    // Shows the splash for 900 ms, then the window (maximised on Windows),
    // raised and focused. Without a splash the window is shown at once.
    void _show_brand_splash();
    // Shows the window as after the splash.
    void show_main_window();
    // The one way out: tray icon off, local profile backup, window gone, event
    // loop ended. Each step's failure is ignored.
    void _exit_application();

    // --- tray ------------------------------------------------------------------
    // Carries out a tray action: "show", "hide" or "exit".
    void _apply_tray_action(const QString& action);
    // Hides a minimised window to the tray while a tray icon is present.
    void _hide_if_minimized();
    bool tray_icon_present() const;

    // --- links, update notice, about box -------------------------------------
    ClickableLabel* _make_website_link(QWidget* parent, const QString& text = {},
                                       const char* style = nullptr);
    ClickableLabel* _make_link_label(QWidget* parent, const QString& text, const QString& address,
                                     const char* style = nullptr);
    // Starts the update check on a worker; update_check_finished() follows.
    void _start_update_check();
    // Shows the update notice for `latest_version`; a click opens `url`.
    void _apply_update_check_result(const QString& latest_version, const QString& url);
    // Opens the About box (and returns it).
    AboutBox* show_about();
    QString _copy_support_info_text() const;

    // --- generation options (plain values, GUI thread) -----------------------
    bool flatten_output = false;
    bool annexure_letterhead = false;
    int annex1_final_signs = 3;

    // --- widgets for the other subsystems' commands ---------------------------
    struct Widgets {
        QLabel* logo = nullptr;  // null when the logo could not be loaded
        ClickableLabel* update_label = nullptr;
        QPushButton* about = nullptr;
        QPushButton* live_tenders = nullptr;
        QPushButton* all_tender_list = nullptr;

        QPushButton* tender_add_folder = nullptr;
        QPushButton* tender_add_files = nullptr;
        QPushButton* tender_clear = nullptr;
        QLabel* tender_status = nullptr;
        QPushButton* bidder_add_folder = nullptr;
        QPushButton* bidder_add_files = nullptr;
        QPushButton* select_signature = nullptr;
        QPushButton* bidder_clear = nullptr;
        QLabel* bidder_status = nullptr;

        QComboBox* profile_combo = nullptr;
        QPushButton* save_profile = nullptr;
        QPushButton* backup_profiles = nullptr;
        QPushButton* restore_profiles = nullptr;
        QPushButton* import_bidder = nullptr;
        QPushButton* export_bidder = nullptr;
        QPushButton* review_documents = nullptr;
        QLabel* status = nullptr;

        QScrollArea* left_canvas = nullptr;
        QTreeWidget* rfp_tree = nullptr;
        QPushButton* edit_rfp = nullptr;
        QPushButton* upload_receipt = nullptr;
        QPushButton* remove_receipt = nullptr;

        QWidget* profile_form = nullptr;
        std::map<std::string, QLabel*> field_labels;
        std::map<std::string, QWidget*> field_widgets;  // QComboBox for "constitution"
        QPlainTextEdit* entity_text = nullptr;
        QComboBox* sla_yesno = nullptr;
        QLineEdit* sla_names_entry = nullptr;

        QCheckBox* flatten = nullptr;
        QCheckBox* letterhead = nullptr;
        QRadioButton* signs_2 = nullptr;
        QRadioButton* signs_3 = nullptr;
        QPushButton* generate = nullptr;
        QProgressBar* progress = nullptr;
        QLabel* progress_text = nullptr;
        QTextEdit* readiness = nullptr;
    };
    const Widgets& ui() const { return ui_; }

signals:
    // A generation option changed; the readiness check listens.
    void generation_options_changed();
    // The update check ended; `offered` tells whether a notice is shown.
    void update_check_finished(bool offered);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _build_ui();
    QWidget* build_header();
    QWidget* build_sources_row();
    QWidget* build_profile_row();
    QWidget* build_left_pane();
    QWidget* build_right_pane();
    void build_rfp_tree(QWidget* parent);
    QWidget* build_profile_form(QWidget* parent);
    void start_tray();

    AppOptions options_;
    GuiPoster poster_;
    Widgets ui_;
    TrayIcon* tray_ = nullptr;
    QString update_url_;
    bool exiting_ = false;
};

}  // namespace ovn::shell
