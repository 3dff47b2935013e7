// The operator's workflows of the main window: document review, signature
// selection, readiness check and generation. Each command reads the panels,
// calls the core and shows the outcome; the rules live in the core.

#include <algorithm>
#include <optional>

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include "app/analysis/gui/document_source_box.h"
#include "app/analysis/gui/rfp_edit_dialog.h"
#include "app/analysis/gui/rfp_list_panel.h"
#include "app/assembly/gui/generation_options_box.h"
#include "app/assembly/gui/readiness_box.h"
#include "app/assembly/model_rfp_fallback.h"
#include "app/assembly/readiness.h"
#include "app/common/gui/qt_convert.h"
#include "app/common/text.h"
#include "app/common/work_folder.h"
#include "app/profiles/gui/profile_form.h"
#include "app/profiles/gui/profile_panel.h"
#include "app/profiles/gui/profile_row.h"
#include "app/profiles/profile_store.h"
#include "app/shell/gui/app_window.h"
#include "app/shell/shell_settings.h"
#include "app/signatures/selection.h"

namespace ovn::shell {
namespace {

namespace fs = std::filesystem;
using analysis::gui::DocumentSourceBox;
using analysis::gui::RfpEditDialog;
using analysis::gui::RfpEditEntry;
using analysis::gui::RfpListPanel;
using gui::path_to_qstring;
using gui::qstring_to_path;
using gui::to_qstring;
using gui::to_utf8;

QString app_title() {
    return to_qstring(APP);
}

std::vector<fs::path> to_paths(const QStringList& names) {
    std::vector<fs::path> out;
    for (const QString& n : names)
        out.push_back(qstring_to_path(n));
    return out;
}

// Keeps the last path component alone, so a record path such as "in/lsk/rfp.pdf" is shown to the
// operator as "rfp.pdf".
QString base_name(const std::string& path) {
    return path_to_qstring(fs::path(path).filename());
}

}  // namespace

// The box runs its own event loop until it is answered, so posted results can arrive meanwhile: a
// caller must not hold references into the review state across this call. Escape counts as No as
// well.
bool ask_generate_anyway(QWidget* parent, const QString& question) {
    // No is the default: Enter on a hasty key press never makes a draft.
    return QMessageBox::question(parent, app_title(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Call this once the panels and both buttons exist: their pointers start as null and are handed to
// connect as they are. A second call would connect each signal twice and run each command twice
// per click.
void App::connect_workflows() {
    connect(tender_sources_, &DocumentSourceBox::add_folder_requested, this, &App::pick_tender_folder);
    connect(tender_sources_, &DocumentSourceBox::add_files_requested, this, &App::add_tender_pdfs);
    connect(tender_sources_, &DocumentSourceBox::clear_requested, this, &App::clear_tender);
    connect(bidder_sources_, &DocumentSourceBox::add_folder_requested, this, &App::pick_bidder_folder);
    connect(bidder_sources_, &DocumentSourceBox::add_files_requested, this, &App::add_bidder_pdfs);
    connect(bidder_sources_, &DocumentSourceBox::clear_requested, this, &App::clear_bidder);
    connect(bidder_sources_, &DocumentSourceBox::select_signature_requested, this, &App::pick_sig);
    connect(review_button_, &QPushButton::clicked, this, &App::analyze);
    connect(rfp_list_, &RfpListPanel::toggle_requested, this, &App::toggle_rfp);
    // The lambda is needed because a connection to the method itself would not use its default
    // argument. The empty field then means the first one.
    connect(rfp_list_, &RfpListPanel::edit_details_requested, this,
            [this] { edit_selected_rfp_details(); });
    // The row number sent with the signal is dropped: the edit works on the row that is current in
    // the list.
    connect(rfp_list_, &RfpListPanel::edit_field_requested, this,
            [this](int, const QString& field) { edit_selected_rfp_details(field); });
    connect(rfp_list_, &RfpListPanel::attach_receipt_requested, this,
            &App::attach_payment_receipt_to_selected);
    connect(rfp_list_, &RfpListPanel::remove_receipt_requested, this,
            &App::clear_payment_receipt_for_selected);
    // The next two connections keep the readiness lines in step with the panels; the check pulls
    // the new values itself, so the signals need carry no data.
    connect(this, &App::generation_options_changed, this, &App::refresh_warnings);
    connect(profile_panel_, &profiles::gui::ProfilePanel::profile_changed, this, &App::refresh_warnings);
    connect(profile_panel_, &profiles::gui::ProfilePanel::signature_selection_reset, this,
            [this] { bidder_profile_switched(false); });
    connect(generate_button_, &QPushButton::clicked, this, &App::generate);
}

assembly::ProgressFn App::worker_progress() {
    // The poster drops deliveries once the window is gone.
    return [poster = poster_, this](int pct, const std::string& msg) {
        poster.post([this, pct, text = to_qstring(msg)] { set_progress(pct, text); });
    };
}

// Reads widgets, so it must run on the GUI thread. The result is a separate value that later edits
// in the panel do not change.
App::PanelBidder App::current_bidder() const {
    PanelBidder b;
    b.firm = profile_panel_->get_firm();
    b.active_profile_key = profile_panel_->active_profile_key();
    b.sla_answer = profile_panel_->sla_yesno();
    b.sla_names = profile_panel_->sla_names();
    return b;
}

// Overwrites the bidder, SLA and option fields of the session's own state and leaves its RFPs and
// signature as they are. The reference is live: a caller that lets the event loop run while it
// uses the state must take a copy first, as generate() does.
assembly::ReviewState& App::synced_state() {
    assembly::ReviewState& st = review_.state();
    PanelBidder bidder = current_bidder();
    st.firm = std::move(bidder.firm);
    st.active_profile_key = std::move(bidder.active_profile_key);
    st.sla_answer = std::move(bidder.sla_answer);
    st.sla_names = std::move(bidder.sla_names);
    st.options = generation_options();
    return st;
}

// ---------------------------------------------------------------------------
// Document review

void App::pick_tender_folder() {
    const QString dir = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Add Tender / LSK folder (all subfolders will be scanned)"));
    // A cancelled dialog returns an empty string. Leaving here keeps the documents and the last
    // analysis as they were, with no new run started.
    if (dir.isEmpty())
        return;
    // The path must be in the session before the analysis starts, because the job is built from
    // the session and receives no paths from here. The other three add commands keep the same
    // order.
    review_.add_tender({qstring_to_path(dir)});
    analyze_tender(true);
}

void App::add_tender_pdfs() {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Select Tender PDF(s) - maximum 3 LSK applications"), QString(),
        QStringLiteral("PDF (*.pdf)"));
    if (files.isEmpty())
        return;
    review_.add_tender(to_paths(files));
    analyze_tender(true);
}

void App::pick_bidder_folder() {
    const QString dir = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Add folder containing bidder PAN/GST/MSME/Aadhaar/Net Worth etc."));
    if (dir.isEmpty())
        return;
    review_.add_bidder({qstring_to_path(dir)});
    analyze_bidder(true);
}

void App::add_bidder_pdfs() {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Add Bidder PDF File(s)"), QString(), QStringLiteral("PDF (*.pdf)"));
    if (files.isEmpty())
        return;
    review_.add_bidder(to_paths(files));
    analyze_bidder(true);
}

void App::clear_tender() {
    review_.clear_tender();
    // The list is emptied directly, without an analysis, and the readiness lines are rewritten
    // last so that they describe the cleared state.
    rfp_list_->set_rows({});
    tender_sources_->set_status(QStringLiteral("No tender documents selected"));
    refresh_warnings();
}

void App::clear_bidder() {
    review_.clear_bidder();
    // The line comes from the signature code, the same text that bidder_profile_switched() shows
    // when no bidder paths are left.
    bidder_sources_->set_status(to_qstring(signatures::cleared_bidder_status_line()));
    refresh_warnings();
}

void App::analyze() {
    // Both sides get refresh = false, so the readiness check runs once, after the bidder result.
    // The bidder analysis starts from the tender's callback: a tender result that is refused as
    // outdated ends this chain there, and the newer analysis carries on with its own callback.
    analyze_tender(false, [this] { analyze_bidder(false, [this] { refresh_warnings(); }); });
}

void App::analyze_tender(bool refresh, std::function<void()> on_done) {
    // The job is taken on the GUI thread and moved into the worker's function, so the worker reads
    // its own job and not the session, which the operator can change meanwhile.
    assembly::TenderJob job = review_.start_tender_analysis();
    set_progress(5, to_qstring(assembly::TENDER_REVIEW_STARTED));
    gui::run_on_worker(
        poster_,
        [job = std::move(job), progress = worker_progress()] {
            return assembly::analyse_tender(job, progress);
        },
        [this, refresh, on_done = std::move(on_done)](assembly::TenderResult result) {
            // The result is applied on the GUI thread. When it is refused, the list, the progress,
            // the callback and the signal are all skipped, so an old result cannot overwrite what
            // a newer one shows.
            if (!review_.apply_tender(std::move(result)))
                return;  // a newer analysis of this side counts
            rebuild_rfp_tree();
            set_progress(100, to_qstring(assembly::TENDER_REVIEW_DONE));
            if (refresh)
                refresh_warnings();
            // The callback runs before the signal. In a full review it has already started the
            // bidder analysis and set the progress back from 100 to 5 when listeners of the signal
            // are called.
            if (on_done)
                on_done();
            emit tender_analysis_applied();
        });
}

// Follows the same steps as the tender side: job on the GUI thread, analysis on a worker, result
// applied if still current. The bidder side has no list, so its outcome is shown in the status
// line of its source box.
void App::analyze_bidder(bool refresh, std::function<void()> on_done) {
    assembly::BidderJob job = review_.start_bidder_analysis();
    set_progress(5, to_qstring(assembly::BIDDER_REVIEW_STARTED));
    gui::run_on_worker(
        poster_,
        [job = std::move(job), progress = worker_progress()] {
            return assembly::analyse_bidder(job, progress);
        },
        [this, refresh, on_done = std::move(on_done)](assembly::BidderResult result) {
            if (!review_.apply_bidder(std::move(result)))
                return;
            bidder_sources_->set_status(to_qstring(review_.bidder_status()));
            set_progress(100, to_qstring(assembly::BIDDER_REVIEW_DONE));
            if (refresh)
                refresh_warnings();
            if (on_done)
                on_done();
            emit bidder_analysis_applied();
        });
}

void App::rebuild_rfp_tree(bool keep_current) {
    QList<QStringList> rows;
    // The order of the cells is the column order of the list: mark, district, lsk, reference,
    // date, receipt. A new cell must be added at the matching place in the panel too.
    for (const assembly::RfpRow& r : review_.rfp_rows())
        rows.push_back({to_qstring(r.apply), to_qstring(r.district), to_qstring(r.lsk),
                        to_qstring(r.ref), to_qstring(r.date), to_qstring(r.receipt)});
    rfp_list_->set_rows(rows, keep_current);
    tender_sources_->set_status(to_qstring(review_.tender_status()));
}

void App::toggle_rfp(int row) {
    // Valid rows run from 0 to size - 1: with three RFPs row 2 passes and row 3 is ignored. With
    // an empty list even row 0 is out of range.
    if (row < 0 || static_cast<std::size_t>(row) >= review_.state().rfps.size())
        return;
    // A returned text means the toggle was refused. It is shown as the reason, and the marks,
    // status and readiness lines are left alone.
    if (const auto refused = review_.toggle_rfp(static_cast<std::size_t>(row))) {
        QMessageBox::warning(this, app_title(), to_qstring(*refused));
        return;
    }
    QStringList marks;
    // The marks are read back from the session for the whole list, not just for the clicked row,
    // so the column shows what the session holds. The other columns are not rewritten.
    for (const assembly::RfpRow& r : review_.rfp_rows())
        marks << to_qstring(r.apply);
    rfp_list_->set_marks(marks);
    tender_sources_->set_status(to_qstring(review_.tender_status()));
    refresh_warnings();
}

namespace {

// The row of an RFP key now: a dialog's nested event loop may have let an
// analysis replace the list.
std::optional<std::size_t> row_of(const assembly::ReviewSession& review, const std::string& key) {
    // The record's path serves as the key because row numbers do not survive a new analysis: an
    // RFP that was row 2 before the dialog may be row 0 after it. The first match wins, and an
    // empty list gives no row.
    const auto& rfps = review.state().rfps;
    for (std::size_t i = 0; i < rfps.size(); ++i)
        if (rfps[i].record.path == key)
            return i;
    return std::nullopt;
}

}  // namespace

void App::edit_selected_rfp_details(const QString& focus_field) {
    const int row = rfp_list_->current_row();
    if (row < 0 || static_cast<std::size_t>(row) >= review_.state().rfps.size()) {
        QMessageBox::warning(this, app_title(), QStringLiteral("Select a detected Tender RFP row first."));
        return;
    }
    // This must be a copy. The dialog below runs an event loop in which an analysis may replace
    // the list, and a reference into it would then dangle.
    analysis::RfpRecord record = review_.state().rfps[static_cast<std::size_t>(row)].record;
    QList<RfpEditEntry> entries;
    // The form is filled from the copied record, with the values passed through norm(). The result
    // of rfp_field() is dereferenced without a test, so each key in rfp_edit_fields() must be one
    // that it knows.
    for (const assembly::RfpEditField& f : assembly::rfp_edit_fields())
        entries.push_back({QString::fromLatin1(f.key), QString::fromLatin1(f.label),
                           to_qstring(norm(*assembly::rfp_field(record, f.key)))});
    RfpEditDialog dialog(entries, base_name(record.path), focus_field, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto now = row_of(review_, record.path);
    if (!now)
        return;  // the tender side was cleared meanwhile
    assembly::RfpCorrections values;
    for (const RfpEditEntry& e : dialog.values())
        values[to_utf8(e.key)] = to_utf8(e.value);
    review_.edit_rfp(*now, values);
    // An edit changes the text of the rows but not which RFPs they are, so the selection is kept
    // and the operator can go on with the same row.
    rebuild_rfp_tree(true);
    refresh_warnings();
    status_->setText(QStringLiteral("Detected RFP details updated: ") + base_name(record.path));
}

void App::attach_payment_receipt_to_selected() {
    const int row = rfp_list_->current_row();
    if (row < 0 || static_cast<std::size_t>(row) >= review_.state().rfps.size()) {
        QMessageBox::warning(this, app_title(),
                             QStringLiteral("Select a detected Tender RFP row first, then click "
                                            "Upload EMD/Tender Fees Receipt."));
        return;
    }
    // Copied before the file dialog opens, since the row number may be out of date when it closes;
    // the row is looked up again by this key.
    const std::string key = review_.state().rfps[static_cast<std::size_t>(row)].record.path;
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Select EMD + Tender Fees Receipt (PDF or photo)"), QString(),
        QStringLiteral("Receipt files (*.pdf *.png *.jpg *.jpeg);;PDF files (*.pdf);;Image files "
                       "(*.png *.jpg *.jpeg);;All files (*.*)"));
    if (chosen.isEmpty())
        return;
    const auto now = row_of(review_, key);
    if (!now)
        return;
    // The try block covers the making of the work folder as well as the attaching. A failure of
    // either is reported and ends the command before the rows, the readiness lines or the status
    // line are touched.
    try {
        review_.attach_receipt(*now, qstring_to_path(chosen),
                               private_work_subfolder("OVN_Orvane_Receipts"));
    } catch (const std::exception& e) {
        QMessageBox::critical(this, app_title(),
                              QStringLiteral("Could not attach this receipt:\n") + to_qstring(e.what()));
        return;
    }
    rebuild_rfp_tree(true);
    refresh_warnings();
    status_->setText(QStringLiteral("EMD/Tender Fees receipt attached: ") +
                     path_to_qstring(qstring_to_path(chosen).filename()));
}

void App::clear_payment_receipt_for_selected() {
    const int row = rfp_list_->current_row();
    if (row < 0 || static_cast<std::size_t>(row) >= review_.state().rfps.size()) {
        QMessageBox::warning(this, app_title(), QStringLiteral("Select a detected Tender RFP row first."));
        return;
    }
    const assembly::ReviewedRfp& rfp = review_.state().rfps[static_cast<std::size_t>(row)];
    // The receipt and the file name are copied before the removal, because the message at the end
    // still needs them. An RFP without a receipt gives an empty optional and so the other message.
    const std::optional<assembly::ManualReceipt> removed = rfp.receipt;
    const QString rfp_file = base_name(rfp.record.path);
    review_.remove_receipt(static_cast<std::size_t>(row));
    rebuild_rfp_tree(true);
    refresh_warnings();
    // The status line last named the attached receipt: it must not stay.
    status_->setText(removed ? QStringLiteral("EMD/Tender Fees receipt removed: ") +
                                   path_to_qstring(removed->src.filename())
                             : QStringLiteral("No EMD/Tender Fees receipt attached: ") + rfp_file);
}

// ---------------------------------------------------------------------------
// Signature

void App::pick_sig() {
    QStringList filters;
    // Builds Qt's filter syntax: the name "Images" with the patterns "*.png *.jpg" becomes "Images
    // (*.png *.jpg)", and the entries are later joined with ";;".
    for (const signatures::FileFilter& f : signatures::signature_file_filters())
        filters << to_qstring(f.name) + QStringLiteral(" (") + to_qstring(f.patterns) +
                       QStringLiteral(")");
    const QString chosen = QFileDialog::getOpenFileName(
        this, to_qstring(signatures::SIGNATURE_DIALOG_TITLE), QString(), filters.join(QStringLiteral(";;")));
    if (chosen.isEmpty())
        return;
    const fs::path source = qstring_to_path(chosen);
    signatures::SignatureState& sig = review_.state().signature;
    // Updates the session's signature state in place and passes the key of the bidder now in the
    // panel, so the choice is made for that bidder and not for one loaded earlier.
    signatures::select_signature(sig, source, profiles::profile_key(current_bidder().firm));
    // The normalised copy is the window's own temporary file.
    std::error_code ec;
    // Files listed here are deleted later, so the operator's own file must stay out. The path must
    // be set, differ from the chosen file, carry the prefix and not be listed yet. If the operator
    // picks a file that already has the prefix and it is used directly, the comparison keeps it
    // off the list. When the files cannot be compared, the result is false and the prefix decides.
    if (!sig.sig.empty() && !fs::equivalent(sig.sig, source, ec) &&
        sig.sig.filename().string().starts_with("OVN_SIG_") &&
        std::find(temporary_files_.begin(), temporary_files_.end(), sig.sig) == temporary_files_.end())
        temporary_files_.push_back(sig.sig);
    bidder_sources_->set_status(to_qstring(signatures::bidder_status_line(
        static_cast<int>(review_.bidder_paths().size()), sig)));
    refresh_warnings();
}

void App::bidder_profile_switched(bool new_manual_entry) {
    // Read before the reset, which may clear the flag. Without an earlier selection the bidder
    // line names no signature from this session and is left as it is.
    const bool had_signature = review_.state().signature.sig_selected_this_session;
    signatures::reset_signature(review_.state().signature,
                                new_manual_entry ? signatures::SignatureReset::NewManualEntry
                                                 : signatures::SignatureReset::SavedProfileLoaded);
    // The bidder line must stop naming a signature that no longer counts.
    if (had_signature)
        bidder_sources_->set_status(to_qstring(review_.bidder_paths().empty()
                                                   ? signatures::cleared_bidder_status_line()
                                                   : review_.bidder_status()));
    refresh_warnings();
}

void App::remove_temporary_files() {
    std::vector<fs::path> all = temporary_files_;
    // Joins the window's own files with those the session reports as made. The list is a copy, so
    // the loop does not depend on either source.
    all.insert(all.end(), review_.made_files().begin(), review_.made_files().end());
    for (const fs::path& p : all) {
        // With an error code, remove() does not throw on a locked file, and the loop goes on to
        // the next one. A file that is already gone is not an error, so a repeated call does no
        // harm.
        std::error_code ec;
        fs::remove(p, ec);
    }
    temporary_files_.clear();
}

// ---------------------------------------------------------------------------
// Readiness and generation

void App::refresh_warnings() {
    // The pointer is null until the box is built; a call before that is ignored.
    if (readiness_ == nullptr)
        return;
    // Syncing first brings in the panels' present values, so callers need not do it. It also means
    // that each refresh writes those values into the session.
    readiness_->show_lines(assembly::readiness_lines(synced_state()));
}

void App::set_generate_busy(bool busy) {
    // On the GUI thread this is applied before the call returns, which generate() relies on. From
    // another thread it is queued, so the flag and the button may change only after the caller has
    // gone on.
    auto apply = [this, busy] {
        generating_ = busy;
        generate_button_->setEnabled(!busy);
        // The ampersand makes G the keyboard shortcut of the button; the busy text has none.
        generate_button_->setText(busy ? QStringLiteral("GENERATING... PLEASE WAIT")
                                       : QStringLiteral("&GENERATE FINAL TECHNICAL BID"));
    };
    if (QThread::currentThread() == thread())
        apply();
    else
        poster_.post(apply);
}

void App::generate() {
    // A second click while the questions are open, or while a run works.
    if (generating_ || generate_checking_)
        return;
    // Covers the time of the questions and the folder dialog, when generating_ is still false but
    // the event loop runs. The guard clears it on each way out, exceptions included. On a started
    // run generating_ is already true by then, so no gap lets a second run in.
    generate_checking_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{generate_checking_};

    set_progress(2, QStringLiteral("Validating manual bidder data and selected RFPs..."));
    // Copied now: questions run the event loop, and an analysis finishing
    // meanwhile must not change what this run checked.
    const assembly::ReviewState state = synced_state();
    // The check may call back several times, and each question waits for its answer here. It works
    // on the copy, as do the steps after it.
    const assembly::StartDecision start = assembly::check_run_start(
        state, [this](const std::string& q) { return ask_generate_anyway(this, to_qstring(q)); });
    // A run that does not start leaves no half-done progress behind.
    if (start.refusal) {
        set_progress(0, QStringLiteral("Ready"));
        QMessageBox::critical(this, app_title(), to_qstring(*start.refusal));
        return;
    }
    // A stop without a refusal text needs no message box; the progress is just set back.
    if (!start.go()) {
        set_progress(0, QStringLiteral("Ready"));
        return;
    }

    // The folder dialog opens at the tender root, else at the folder of the first ticked RFP, else
    // at the home folder. For a first RFP at "/in/a/rfp.pdf" without a root that is "/in/a".
    QString from = path_to_qstring(state.tender_root);
    if (from.isEmpty() && !start.ticked.empty())
        from = path_to_qstring(fs::path(start.ticked.front().record.path).parent_path());
    if (from.isEmpty())
        from = QDir::homePath();
    const QString dir = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Choose where to save Final Technical Bid PDF(s)"), from);
    std::error_code ec;
    // Besides a cancelled dialog this catches a folder that cannot be reached. The error code
    // turns a failed query into false instead of an exception.
    if (dir.isEmpty() || !fs::is_directory(qstring_to_path(dir), ec)) {
        set_progress(0, QStringLiteral("Save cancelled"));
        return;
    }

    // Remembered for next time; a failure here must not stop the run.
    profile_panel_->save_current_profile(true);

    // Built from the checked copy and its decision, not from the session, so the worker generates
    // what the operator was asked about even if the panels change during the run.
    const assembly::RunSnapshot snapshot = assembly::take_snapshot(
        state, start, qstring_to_path(dir),
        assembly::base_rfp_template_path(options_.folders.asset_dir));
    // Set before the worker starts; both end handlers below switch it off again, one of them
    // through generate_finish().
    set_generate_busy(true);
    // The captures are evaluated here, on the GUI thread: a custom run_steps function is called
    // now, and the worker receives the finished steps.
    gui::run_on_worker(
        poster_,
        [snapshot, progress = worker_progress(),
         steps = options_.run_steps ? options_.run_steps() : assembly::default_run_steps()] {
            return assembly::run_generation(snapshot, steps, progress);
        },
        [this](assembly::RunResult result) { generate_finish(result); },
        [this](std::string failure) {
            set_generate_busy(false);
            set_progress(0, QStringLiteral("No final PDF was generated"));
            QMessageBox::critical(this, app_title(),
                                  QStringLiteral("Generation failed:\n") + to_qstring(failure));
            emit generation_finished();
        });
}

void App::generate_finish(const assembly::RunResult& result) {
    // The button is released before the first message box, since the boxes below wait for the
    // operator and the run itself has ended.
    set_generate_busy(false);
    const assembly::FinishMessages m = assembly::finish_messages(result);
    // The three texts are independent: a run can report errors or a fallback and still go on to
    // the message about finished files.
    if (m.errors)
        QMessageBox::critical(this, app_title(), to_qstring(*m.errors));
    if (m.fallback)
        QMessageBox::warning(this, app_title(), to_qstring(*m.fallback));
    if (m.done) {
        set_progress(96, QStringLiteral("Verifying final PDF(s)..."));
        profile_panel_->save_current_profile(true);
        set_progress(m.progress, to_qstring(m.status));
        QMessageBox box(QMessageBox::Information, app_title(), to_qstring(*m.done),
                        QMessageBox::Ok, this);
        // Without a report the pointer stays null. The test after exec() must check it before
        // comparing, because clickedButton() can return null too and two null pointers would
        // match.
        QAbstractButton* report =
            m.check_report ? box.addButton(QStringLiteral("Check report"), QMessageBox::ActionRole)
                           : nullptr;
        box.exec();
        if (report && box.clickedButton() == report) {
            QDialog shown(this);
            shown.setObjectName(QStringLiteral("check_report"));
            shown.setWindowTitle(app_title() + QStringLiteral(" - Check report"));
            auto* text = new QPlainTextEdit(to_qstring(*m.check_report), &shown);
            text->setReadOnly(true);
            text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            // A Close button has the reject role, so its click arrives as rejected() and needs
            // this connection to end the dialog. The widgets are children of the dialog on the
            // stack and go with it.
            auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &shown);
            connect(close, &QDialogButtonBox::rejected, &shown, &QDialog::reject);
            auto* layout = new QVBoxLayout(&shown);
            layout->addWidget(text);
            layout->addWidget(close);
            shown.resize(720, 560);
            shown.exec();
        }
        // Opened after the message boxes are closed, so the file manager does not cover them. A
        // run without finished files skips it.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path_to_qstring(result.output_folder)));
    } else {
        set_progress(m.progress, to_qstring(m.status));
    }
    // The signal comes last, after the boxes, the final progress and the readiness lines, so
    // listeners find the window in its end state.
    refresh_warnings();
    emit generation_finished();
}

}  // namespace ovn::shell
