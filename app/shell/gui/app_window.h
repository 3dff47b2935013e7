#pragma once

// The main window, class App: it creates each subsystem's panels, lays them
// out and connects their signals, and owns the application state, on the GUI
// thread only. The header row, the progress and the status line are its own.

#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include <QMainWindow>
#include <QString>

#include "app/assembly/generation_run.h"
#include "app/assembly/review_session.h"
#include "app/profiles/bidder_record.h"
#include "app/common/gui/gui_thread.h"
#include "app/shell/startup.h"
#include "app/shell/update_check.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ovn::gui {
class ClickableLabel;
}  // namespace ovn::gui
namespace ovn::analysis::gui {
class DocumentSourceBox;
class RfpListPanel;
}  // namespace ovn::analysis::gui
namespace ovn::assembly {
struct GenerationOptions;
}  // namespace ovn::assembly
namespace ovn::assembly::gui {
class GenerationOptionsBox;
class ReadinessBox;
}  // namespace ovn::assembly::gui
namespace ovn::live::gui {
class LiveTenderMonitor;
}  // namespace ovn::live::gui
namespace ovn::profiles::gui {
class ProfileForm;
class ProfilePanel;
class ProfileRow;
}  // namespace ovn::profiles::gui

namespace ovn::shell {

class AboutBox;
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
    // The steps of a generation run; assembly::default_run_steps() when empty.
    std::function<assembly::RunSteps()> run_steps;
};

// A "Generate DRAFT anyway?" question over `parent`; true for Yes. No is
// the default answer.
bool ask_generate_anyway(QWidget* parent, const QString& question);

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
    void progress_ts(double pct, const std::string& msg);
    // For workers: queues functions on this window's GUI thread.
    const gui::GuiPoster& gui_poster() const { return poster_; }

    // --- start-up and exit ---------------------------------------------------
    // Size and position from the screen (fallback 1180 x 760), minimum 960 x 620.
    void set_responsive_window();
    // Shows the splash for 900 ms, then the window (maximised on Windows),
    // raised and focused. Without a splash the window is shown at once.
    void show_brand_splash();
    // Shows the window as after the splash.
    void show_main_window();
    // The one way out: tray icon off, local profile backup, window gone, event
    // loop ended. None of these steps fails. During a generation run the
    // operator is asked first, and answering No keeps the window and the run.
    void exit_application();

    // --- tray ------------------------------------------------------------------
    // Carries out a tray action: "show", "hide" or "exit".
    void apply_tray_action(const QString& action);
    // Hides a minimised window to the tray while a tray icon is present.
    void hide_if_minimized();
    bool tray_icon_present() const;

    // --- update notice, about box ----------------------------------------------
    // Starts the update check on a worker; update_check_finished() follows.
    void start_update_check();
    // Shows the update notice for `latest_version`; a click opens `url`.
    void apply_update_check_result(const QString& latest_version, const QString& url);
    // Opens the About box (and returns it).
    AboutBox* show_about();
    QString copy_support_info_text() const;

    // --- generation options (GUI thread) ----------------------------------------
    const assembly::GenerationOptions& generation_options() const;

    // --- bidder profile ------------------------------------------------------------
    // The profile panel: get_firm() gives the bidder record, sla_yesno() and
    // sla_names() the SLA answers, save_current_profile(true) the silent save;
    // its profile_changed() and signature_selection_reset() signals tell when
    // the readiness check and the signature choice must follow.
    profiles::gui::ProfilePanel* profile_panel() const { return profile_panel_; }

    // --- document review (GUI thread) ----------------------------------------------
    // Each side is analysed on a worker; only its newest analysis is applied.
    void pick_tender_folder();
    void add_tender_pdfs();
    void clear_tender();
    void pick_bidder_folder();
    void add_bidder_pdfs();
    void clear_bidder();
    // "Review Documents": tender, then bidder, then one readiness check.
    void analyze();
    void analyze_tender(bool refresh, std::function<void()> on_done = {});
    void analyze_bidder(bool refresh, std::function<void()> on_done = {});
    void toggle_rfp(int row);
    // `focus_field` is an RFP field key, or empty for the first.
    void edit_selected_rfp_details(const QString& focus_field = {});
    void attach_payment_receipt_to_selected();
    void clear_payment_receipt_for_selected();
    const assembly::ReviewSession& review() const { return review_; }

    // --- signature ----------------------------------------------------------------------
    void pick_sig();
    // The profile panel switched bidder ("New / Manual Entry" or a saved
    // profile loaded): the signature must be selected again.
    void bidder_profile_switched(bool new_manual_entry);

    // --- readiness and generation --------------------------------------------------
    // Rewrites the readiness check from the current state.
    void refresh_warnings();
    void generate();
    // Any thread.
    void set_generate_busy(bool busy);
    bool generating() const { return generating_; }
    // The bidder the profile panel shows now, with its SLA answers.
    struct PanelBidder {
        profiles::BidderRecord firm;
        std::string active_profile_key;  // empty: no saved profile loaded
        std::string sla_answer = "No";
        std::string sla_names;
    };
    PanelBidder current_bidder() const;

signals:
    // A generation option changed; the readiness check listens.
    void generation_options_changed();
    // The update check ended; `offered` tells whether a notice is shown.
    void update_check_finished(bool offered);
    // An analysis of a side was applied to the window.
    void tender_analysis_applied();
    void bidder_analysis_applied();
    // A generation run's finish has been shown.
    void generation_finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build_ui();
    QWidget* build_header();
    QWidget* build_sources_row();
    QWidget* build_profile_row();
    QWidget* build_left_pane();
    QWidget* build_right_pane();
    void start_tray();
    void connect_workflows();
    // `keep_current`: the rows are the same RFPs, the row in hand stays selected.
    void rebuild_rfp_tree(bool keep_current = false);
    // The review state with the panels' current bidder and options.
    assembly::ReviewState& synced_state();
    void generate_finish(const assembly::RunResult& result);
    // Worker progress, delivered while this window lives.
    assembly::ProgressFn worker_progress();
    // Removes the temporary files this window made (converted receipts,
    // normalised signatures).
    void remove_temporary_files();

    AppOptions options_;
    gui::GuiPoster poster_;
    TrayIcon* tray_ = nullptr;
    QString update_url_;
    bool exiting_ = false;
    assembly::ReviewSession review_;
    std::vector<std::filesystem::path> temporary_files_;
    bool generating_ = false;
    bool generate_checking_ = false;

    // The window's own widgets.
    gui::ClickableLabel* update_notice_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progress_text_ = nullptr;
    QPushButton* generate_button_ = nullptr;
    QPushButton* review_button_ = nullptr;

    // The subsystems' panels.
    analysis::gui::DocumentSourceBox* tender_sources_ = nullptr;
    analysis::gui::DocumentSourceBox* bidder_sources_ = nullptr;
    analysis::gui::RfpListPanel* rfp_list_ = nullptr;
    profiles::gui::ProfileRow* profile_row_ = nullptr;
    profiles::gui::ProfileForm* profile_form_ = nullptr;
    profiles::gui::ProfilePanel* profile_panel_ = nullptr;
    assembly::gui::GenerationOptionsBox* generation_options_ = nullptr;
    assembly::gui::ReadinessBox* readiness_ = nullptr;
    live::gui::LiveTenderMonitor* live_monitor_ = nullptr;
};

}  // namespace ovn::shell
