/*
 * Keeps the live tender list current and carries out what the operator asks of it. The timer, the
 * opening of the window and its refresh button meet in refresh_live_tenders, which reads on a
 * worker, applies the outcome to the state on the GUI thread and then emits the signals an open
 * window redraws from. Portal look-ups and the PDF go through run_action, which brings back an
 * Outcome for the GUI thread to show; the CSV file is written directly on the GUI thread. Worker
 * code gets copies of the options and records it needs, because the state and options belong to
 * the GUI thread.
 */
#include "app/live/gui/live_tender_monitor.h"

#include <system_error>

#include <QDesktopServices>
#include <QFileDialog>
#include <QTimer>
#include <QUrl>

#include "app/common/gui/qt_convert.h"
#include "app/live/gui/live_tender_window.h"
#include "app/live/live_export.h"
#include "app/live/portal_handoff.h"
#include "app/pdf/context.h"
#include "app/shell/platform_print.h"
#include "app/shell/shell_settings.h"

namespace ovn::live::gui {
namespace {

using ovn::gui::path_to_qstring;
using ovn::gui::qstring_to_path;
using ovn::gui::to_qstring;

QString qs(std::string_view s) {
    return to_qstring(s);
}

// What a worker brings back: a value, or the failure's own text.
template <class T>
struct Outcome {
    // Starts as an empty string or false, so a failed outcome never carries an undefined value.
    T value{};
    std::string failure;
    bool ok = false;
};

// Runs `work` on a worker and its outcome through `finish`. A failure the
// work did not expect reaches `finish` as a failed outcome too, so the
// action always ends.
template <class T, class Work, class Finish>
void run_action(const ovn::gui::GuiPoster& poster, Work work, Finish finish) {
    // `finish` is copied rather than moved, because the success path and the failure handler each
    // need their own.
    ovn::gui::run_on_worker(poster, std::move(work), finish, [finish](std::string failure) mutable {
        // `ok` stays false here, so `finish` takes its ordinary failure branch.
        Outcome<T> out;
        out.failure = std::move(failure);
        finish(std::move(out));
    });
}

// The portal address `read` works out on a worker, or the portal's failure.
template <class Read>
Outcome<std::string> portal_address_outcome(Read read) {
    Outcome<std::string> out;
    // Only PortalError is turned into a failed outcome here; any other exception leaves this
    // function and is left to run_action's failure handler.
    try {
        out.value = read();
        // Set only after read() has returned, so an exception leaves it false.
        out.ok = true;
    } catch (const PortalError& e) {
        out.failure = e.what();
    }
    return out;
}

// Blocks until the dialog is closed. An empty string means cancelled, and the exports then stop
// without a message.
QString save_file_dialog(QWidget* parent, const QString& title, const QString& proposed,
                         const QString& suffix, const QString& filter) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added when the typed name has no extension: with suffix "csv", "list" becomes "list.csv".
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilter(filter);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

// exec() runs its own event loop, so timers and queued worker results go on being handled while
// the box is open, and the caller continues only after it is closed.
void message_box(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, qs(shell::APP), text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

LiveDialogs standard_live_dialogs() {
    LiveDialogs d;
    d.save_file = save_file_dialog;
    d.message = message_box;
    d.open_address = [](const QString& address) {
        // Text that is not a valid URL, or has no scheme such as a bare host name, is dropped
        // without a message.
        const QUrl url(address, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            QDesktopServices::openUrl(url);
    };
    d.print_file = [](const std::filesystem::path& file) { return shell::print_file(file); };
    return d;
}

LiveTenderMonitor::LiveTenderMonitor(LiveMonitorOptions options, QWidget* main_window)
    : QObject(main_window), options_(std::move(options)), main_window_(main_window), poster_(this) {
    tick_ = new QTimer(this);
    // Single shot because the first wait differs from the later ones: start_auto_refresh uses
    // first_refresh_ms, and each tick then arms the next with refresh_ms.
    tick_->setSingleShot(true);
    connect(tick_, &QTimer::timeout, this, &LiveTenderMonitor::live_tender_auto_tick);
}

// The window is created without a Qt parent, so nothing else deletes it at this point. It must go
// while the state it reads is still alive; the pointer is null, and the delete does nothing, once
// the window has been closed.
LiveTenderMonitor::~LiveTenderMonitor() {
    delete window_.data();
}

LiveTenderWindow* LiveTenderMonitor::window() const {
    return window_;
}

QWidget* LiveTenderMonitor::dialog_parent() const {
    return window_ ? static_cast<QWidget*>(window_.data()) : main_window_;
}

void LiveTenderMonitor::message(QMessageBox::Icon icon, const QString& text) {
    options_.dialogs.message(dialog_parent(), icon, text);
}

void LiveTenderMonitor::load_live_cache_into_memory() {
    state_.load_cache(load_live_tender_cache(options_.data_root));
    emit records_changed();
    emit status_changed();
}

void LiveTenderMonitor::start_auto_refresh() {
    tick_->start(options_.first_refresh_ms);
}

// The next tick is armed whether or not this one started a refresh, so a tick that falls into a
// running refresh is simply tried again refresh_ms later.
void LiveTenderMonitor::live_tender_auto_tick() {
    refresh_live_tenders(true);
    tick_->start(options_.refresh_ms);
}

void LiveTenderMonitor::set_live_status(std::string_view status, std::string_view message) {
    state_.set_status(status, message, now());
    emit status_changed();
}

void LiveTenderMonitor::note(const std::string& line) {
    state_.note(line);
    emit status_changed();
}

void LiveTenderMonitor::show_live_tenders() {
    if (window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
        return;
    }
    window_ = new LiveTenderWindow(this);
    // Closing deletes the window only later, through the event loop. Clearing the pointer at once
    // makes a quick reopening create a new window instead of raising the one about to go.
    connect(window_, &LiveTenderWindow::closing, this, [this] { window_ = nullptr; });
    window_->show();
    const std::string status =
        state_.status().empty() ? std::string(LIVE_STATUS_OFFLINE) : state_.status();
    // Keeps the source status already reached and replaces only the message: with 12 records in
    // memory it becomes "12 cached tender(s)".
    set_live_status(status, std::to_string(state_.live_tenders().size()) + " cached tender(s)");
    // The window's constructor loads no rows and set_live_status announces only the status, so the
    // cached list is filled in here, before the refresh brings a newer one.
    window_->populate_live_tender_tree();
    refresh_live_tenders(true);
}

void LiveTenderMonitor::refresh_live_tenders(bool background) {
    // A call refused here emits nothing, not even refresh_finished, and the running refresh keeps
    // its own `background` flag.
    if (!state_.begin_refresh(now()))
        return;
    emit status_changed();
    const std::string org_page = options_.org_page;
    const std::filesystem::path data_root = options_.data_root;
    const long detail_timeout = options_.detail_timeout_seconds;
    const ovn::gui::GuiPoster poster = poster_;
    // The read, the cache and the new list's index are all made on the
    // worker; the GUI thread only takes the result over.
    ovn::gui::run_on_worker(
        poster_,
        [org_page, data_root, detail_timeout, poster, this] {
            return run_live_refresh(
                org_page, data_root,
                [poster, this](const std::string& line) {
                    // The worker only passes `this` along; it is used inside the posted function,
                    // on the GUI thread.
                    poster.post([this, line] {
                        // A progress line handled after the refresh has ended would put the status
                        // back to refreshing, so it is dropped.
                        if (state_.refreshing())
                            set_live_status(LIVE_STATUS_REFRESHING, line);
                    });
                },
                detail_timeout);
        },
        [this, background](LiveRefreshOutcome outcome) {
            // Both are copied out first because the next step moves the outcome into the state.
            const bool ok = outcome.ok;
            const std::string failure = outcome.failure;
            apply_live_refresh(state_, std::move(outcome), now());
            refresh_done(ok, background, failure);
        });
}

// The signals come before the box, since the box blocks: the window already shows the new state
// behind it, and refresh_finished follows once it is dismissed.
void LiveTenderMonitor::refresh_done(bool ok, bool background, const std::string& failure) {
    emit records_changed();
    emit status_changed();
    // A background failure, or one that arrives after the window was closed, shows no box.
    if (!ok && !background && window_) {
        message(QMessageBox::Warning,
                QStringLiteral("Live MP Tenders refresh could not complete.\n\n") +
                    to_qstring(failure) +
                    QStringLiteral("\n\nLast successful cached data is still shown."));
    }
    emit refresh_finished(ok);
}

void LiveTenderMonitor::open_live_collectorate() {
    if (collectorate_opening_)
        return;
    // Set before the worker starts and cleared only in the finish function, so repeated
    // double-clicks start one look-up. run_action brings unexpected failures there too, which
    // keeps the flag from sticking.
    collectorate_opening_ = true;
    const std::string org_page = options_.org_page;
    run_action<std::string>(
        poster_,
        [org_page] {
            return portal_address_outcome([&] { return portal_browser_org_url(org_page); });
        },
        [this](Outcome<std::string> out) {
            if (out.ok) {
                options_.dialogs.open_address(to_qstring(out.value));
            } else {
                message(QMessageBox::Warning,
                        QStringLiteral("District Collectorate could not be opened. Please try "
                                       "again after checking your connection."));
            }
            // Cleared before the signal, so that a listener may start the next hand-off straight
            // away.
            collectorate_opening_ = false;
            emit action_finished();
        });
}

void LiveTenderMonitor::open_live_tender(const LiveTenderRecord* selected) {
    if (selected == nullptr) {
        message(QMessageBox::Warning, QStringLiteral("Select a live tender row first."));
        return;
    }
    // Copied because the pointer leads into the list the table shows, which a refresh may replace
    // while the worker runs.
    const LiveTenderRecord target = *selected;
    const std::string org_page = options_.org_page;
    run_action<std::string>(
        poster_,
        [target, org_page] {
            return portal_address_outcome(
                [&] { return portal_browser_tender_url(target, org_page); });
        },
        [this](Outcome<std::string> out) {
            if (out.ok) {
                options_.dialogs.open_address(to_qstring(out.value));
            } else {
                message(QMessageBox::Warning, to_qstring(out.failure));
            }
            emit action_finished();
        });
}

void LiveTenderMonitor::export_live_tenders_csv() {
    if (!window_)
        return;
    // Taken before the save dialog opens: a refresh may finish while it is up, and the file should
    // hold the rows the operator saw. The early returns in both exports emit no action_finished;
    // it follows only an attempt to write.
    const std::vector<LiveTenderRecord> records = window_->live_visible_records();
    if (records.empty()) {
        message(QMessageBox::Warning, qs(LIVE_EXPORT_NOTHING));
        return;
    }
    const QString path = options_.dialogs.save_file(
        window_, QStringLiteral("Save Live LSK Tenders as Excel (CSV)"),
        to_qstring(live_export_file_name(".csv", now())), QStringLiteral("csv"),
        QStringLiteral("Excel-compatible CSV (*.csv)"));
    if (path.isEmpty())
        return;
    try {
        write_live_tenders_csv(records, qstring_to_path(path));
    } catch (const std::system_error& e) {
        message(QMessageBox::Critical, QStringLiteral("Could not create the Excel/CSV file:\n") +
                                           to_qstring(e.what()));
        emit action_finished();
        return;
    }
    // The path is inserted last, so a percent sign and digit in a folder name are not taken for a
    // placeholder.
    message(QMessageBox::Information,
            QStringLiteral("%1 tender(s) exported.\nOpens directly in Excel:\n\n%2")
                .arg(records.size())
                .arg(path));
    emit action_finished();
}

void LiveTenderMonitor::export_live_tenders_pdf(bool also_print) {
    if (!window_)
        return;
    std::vector<LiveTenderRecord> records = window_->live_visible_records();
    if (records.empty()) {
        message(QMessageBox::Warning, qs(LIVE_EXPORT_NOTHING));
        return;
    }
    const QString path =
        options_.dialogs.save_file(window_, QStringLiteral("Save Live LSK Tenders as PDF"),
                                   to_qstring(live_export_file_name(".pdf", now())),
                                   QStringLiteral("pdf"), QStringLiteral("PDF file (*.pdf)"));
    if (path.isEmpty())
        return;
    const std::filesystem::path file = qstring_to_path(path);
    const LivePdfInfo info = default_live_pdf_info(now());
    // An empty function stands for "do not print". It is copied here so that the worker does not
    // read the options.
    const auto print = also_print ? options_.dialogs.print_file
                                  : std::function<bool(const std::filesystem::path&)>{};
    // A long list takes a moment to draw; the window stays live meanwhile.
    run_action<bool>(
        poster_,
        [records = std::move(records), file, info, print] {
            Outcome<bool> out;  // the value: sent to the printer
            try {
                build_live_tenders_pdf(records, file, info);
                out.ok = true;
            } catch (const pdf::PdfError& e) {
                out.failure = e.what();
            } catch (const std::system_error& e) {
                out.failure = e.what();
            }
            // Evaluated left to right: nothing is printed unless the PDF was written and printing
            // was asked for. A refused print gives ok true and value false.
            out.value = out.ok && print && print(file);
            return out;
        },
        [this, path](Outcome<bool> out) {
            if (!out.ok) {
                message(QMessageBox::Critical,
                        QStringLiteral("Could not create the PDF:\n") + to_qstring(out.failure));
            } else if (out.value) {
                message(QMessageBox::Information,
                        QStringLiteral("PDF saved and sent to your default printer:\n") + path);
            } else {
                // Reached when no print was asked for and also when the printer hand-off failed;
                // in both cases the file exists, so it is opened instead.
                options_.dialogs.open_address(QUrl::fromLocalFile(path).toString());
                message(QMessageBox::Information,
                        QStringLiteral("Live LSK Tenders saved as PDF:\n") + path);
            }
            emit action_finished();
        });
}

}  // namespace ovn::live::gui
