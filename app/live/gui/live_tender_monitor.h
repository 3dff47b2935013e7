#pragma once

// The live tender monitor of the application: the list and its status for
// the whole life of the program, the 15-minute refresh on a worker, the
// window (opened and closed at will), the exports and the hand-off of portal
// pages to the browser. Created by the main window; GUI thread only.

#include <filesystem>
#include <functional>
#include <string>

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/live/live_state.h"
#include "app/common/gui/gui_thread.h"
#include "app/live/portal_reader.h"

class QTimer;
class QWidget;

namespace ovn::live::gui {

class LiveTenderWindow;

// The operator-facing dialogs, replaceable so that the monitor can be driven
// without a person in front of it.
struct LiveDialogs {
    // A save-file dialog: title, proposed file name, default suffix, name
    // filter. Gives the chosen path, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& proposed,
                          const QString& suffix, const QString& filter)>
        save_file;
    // A message box titled with the application title.
    std::function<void(QWidget* parent, QMessageBox::Icon icon, const QString& text)> message;
    // Hands an address (web page or local file) to the desktop; failures ignored.
    std::function<void(const QString& address)> open_address;
    // The desktop's print action for a PDF file; runs on a worker thread and
    // tells whether the file was handed to the printer.
    std::function<bool(const std::filesystem::path& file)> print_file;
};

// Qt's standard dialogs, the desktop's handlers and its print action.
LiveDialogs standard_live_dialogs();

struct LiveMonitorOptions {
    std::filesystem::path data_root;  // where the tender cache lives
    std::string org_page = live_tender_org_page();
    int first_refresh_ms = LIVE_TENDER_FIRST_REFRESH_MS;
    int refresh_ms = LIVE_TENDER_REFRESH_MS;
    long detail_timeout_seconds = PORTAL_DETAIL_TIMEOUT_SECONDS;  // each detail page's
    // The closing status in the open window is worked out again this often.
    int retime_ms = 30 * 1000;
    // The local time of day.
    std::function<LocalTime()> clock = local_now;
    LiveDialogs dialogs = standard_live_dialogs();
};

class LiveTenderMonitor : public QObject {
    Q_OBJECT
public:
    // `main_window` carries the messages while the live window is closed.
    LiveTenderMonitor(LiveMonitorOptions options, QWidget* main_window);
    ~LiveTenderMonitor() override;

    const LiveMonitorOptions& options() const { return options_; }
    const LiveTenderState& state() const { return state_; }
    LocalTime now() const { return options_.clock(); }
    // The open window, or null while it is closed.
    LiveTenderWindow* window() const;

    // At start-up: the tender cache becomes the list.
    void load_live_cache_into_memory();
    // Schedules the first automatic refresh (first_refresh_ms from now).
    void start_auto_refresh();

    // Opens the window, or restores and raises the open one.
    void show_live_tenders();
    // Starts one refresh unless one runs; `background` silences the failure box.
    void refresh_live_tenders(bool background = false);
    // One tick of the refresh timer: a background refresh, then the next tick.
    void live_tender_auto_tick();
    void set_live_status(std::string_view status, std::string_view message = {});
    // Writes a confirmation into the first status line.
    void note(const std::string& line);

    // The hand-off of the District Collectorate's list and of a tender's page.
    void open_live_collectorate();
    void open_live_tender(const LiveTenderRecord* selected);
    bool collectorate_opening() const { return collectorate_opening_; }

    // The exports of the records the window shows.
    void export_live_tenders_csv();
    void export_live_tenders_pdf(bool also_print = false);

    // A message box over the live window, or the main window while it is closed.
    void message(QMessageBox::Icon icon, const QString& text);

signals:
    // The source status or a status line changed.
    void status_changed();
    // The list of records was replaced.
    void records_changed();
    // A refresh has ended and its result is shown.
    void refresh_finished(bool ok);
    // A hand-off, export or print has ended (for those who wait on it).
    void action_finished();

private:
    QWidget* dialog_parent() const;
    void refresh_done(bool ok, bool background, const std::string& failure);

    LiveMonitorOptions options_;
    QWidget* main_window_;
    ovn::gui::GuiPoster poster_;
    LiveTenderState state_;
    QTimer* tick_ = nullptr;
    QPointer<LiveTenderWindow> window_;
    bool collectorate_opening_ = false;
};

}  // namespace ovn::live::gui
