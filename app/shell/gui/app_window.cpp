/*
 * Runs the main window: it lays out the header, document sources, profile row and the two panes,
 * and carries progress, the tray icon, the update notice and the exit sequence. Construction order
 * matters, since the build functions fill member pointers that later steps connect to or hand on.
 * Work done off the GUI thread comes back through poster_, so widgets are touched only by the
 * posted callbacks. Closing the window, the tray's exit action and direct calls all meet in
 * exit_application(), where exiting_ tells a first request from the close events it causes itself.
 */
#include "app/shell/gui/app_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/analysis/gui/document_source_box.h"
#include "app/analysis/gui/rfp_list_panel.h"
#include "app/assembly/gui/generation_options_box.h"
#include "app/assembly/gui/readiness_box.h"
#include "app/common/gui/brand_style.h"
#include "app/common/gui/qt_convert.h"
#include "app/common/gui/status_label.h"
#include "app/common/gui/wrapped_label.h"
#include "app/live/gui/live_tender_monitor.h"
#include "app/profiles/gui/profile_form.h"
#include "app/profiles/gui/profile_panel.h"
#include "app/profiles/gui/profile_row.h"
#include "app/profiles/profile_store.h"
#include "app/shell/gui/about_box.h"
#include "app/shell/gui/brand_splash.h"
#include "app/shell/gui/link_label.h"
#include "app/shell/gui/scroll_panel.h"
#include "app/shell/gui/tray_icon.h"
#include "app/shell/gui/window_icon.h"
#include "app/shell/shell_settings.h"
#include "app/shell/support_info.h"
#include "app/shell/window_rules.h"

namespace ovn::shell {
namespace {

using analysis::gui::DocumentSide;
using analysis::gui::DocumentSourceBox;
using analysis::gui::RfpListPanel;
using assembly::GenerationOptions;
using assembly::gui::GenerationOptionsBox;
using assembly::gui::ReadinessBox;
using gui::to_qstring;
using gui::ui_font;
using profiles::gui::ProfileForm;
using profiles::gui::ProfileRow;

QFrame* separator(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

}  // namespace

// The options are moved into options_, so the body must read options_ and not the parameter, which
// is left in a moved-from state.
App::App(AppOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), poster_(this) {
    setWindowTitle(to_qstring(window_title()));
    setStyleSheet(gui::brand_style_sheet());
    set_responsive_window();
    apply_ovn_window_icon(this, options_.folders.asset_dir);
    if (options_.use_tray)
        start_tray();
    // The live tender monitor lives as long as the window: the cached list
    // at once, the first refresh 9 s after start-up, then every 15 minutes.
    live::gui::LiveMonitorOptions live_options;
    live_options.data_root = options_.folders.data_root;
    // Must exist before build_ui(), because build_header() connects a button to it.
    live_monitor_ = new live::gui::LiveTenderMonitor(std::move(live_options), this);
    build_ui();
    // Takes the row and form that build_ui() has just created, so it cannot move above that call.
    // The same holds for status_, which receives its messages below.
    profile_panel_ = new profiles::gui::ProfilePanel(profile_row_, profile_form_,
                                                     options_.folders.data_root, this);
    connect(profile_panel_, &profiles::gui::ProfilePanel::status_changed, status_,
            &QLabel::setText);
    connect_workflows();
    refresh_warnings();
    live_monitor_->load_live_cache_into_memory();
    // With the flag off neither the update check nor the periodic refresh starts, and the window
    // makes do with the cached tender list loaded above.
    if (options_.schedule_startup_jobs) {
        QTimer::singleShot(UPDATE_CHECK_DELAY_MS, this, &App::start_update_check);
        live_monitor_->start_auto_refresh();
    }
}

// Covers a window destroyed without going through exit_application(). After a normal exit the
// clean-up therefore runs a second time and has to cope with finding nothing left to remove.
App::~App() {
    remove_temporary_files();
}

// ---------------------------------------------------------------------------
// Layout

void App::build_ui() {
    // The top block holds header, workflow line, sources and profile row at their natural height;
    // the body below it has the only stretch and takes the remaining height.
    auto* central = new QWidget(this);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* top = new QWidget(central);
    auto* top_layout = new QVBoxLayout(top);
    top_layout->setContentsMargins(8, 6, 8, 6);
    top_layout->setSpacing(0);
    top_layout->addWidget(build_header());
    top_layout->addSpacing(4);
    auto* workflow = new gui::WrappedLabel(
        QStringLiteral(
            "Tender-ready workflow | Payment \u2192 RFP Cover \u2192 Annexure I-X \u2192 "
            "NIT/Corrigendum \u2192 Other docs \u2192 Bidder docs. Signature/seal "
            "required on every final PDF page."),
        1180, top);
    top_layout->addWidget(workflow);
    top_layout->addSpacing(8);
    top_layout->addWidget(build_sources_row());
    top_layout->addSpacing(6);
    top_layout->addWidget(build_profile_row());
    root->addWidget(top);

    auto* body = new QWidget(central);
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(8, 5, 8, 7);
    auto* split = new QSplitter(Qt::Horizontal, body);
    // Dragging the handle stops at each pane's minimum width instead of hiding the pane, which is
    // what makes the minimum set in build_right_pane() effective.
    split->setChildrenCollapsible(false);
    split->addWidget(build_left_pane());
    split->addWidget(build_right_pane());
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // These are weights rather than pixels: the splitter scales them to the width it has, so 1000
    // pixels split into about 600 and 400, minimum widths permitting. The stretch factors above
    // keep the same 3 to 2 share when the window is resized later.
    split->setSizes({3000, 2000});
    body_layout->addWidget(split);
    root->addWidget(body, 1);

    setCentralWidget(central);
}

// Needs live_monitor_ to be set already. It creates update_notice_ hidden;
// apply_update_check_result() fills and shows it later.
QWidget* App::build_header() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QPixmap logo_image;
    // A logo that does not load is left out along with its gap, and the text column starts at the
    // left edge.
    if (logo_image.load(gui::path_to_qstring(options_.folders.asset_dir / "logo_header.png"))) {
        auto* logo = new QLabel(header);
        logo->setPixmap(logo_image);
        logo->setAccessibleName(QStringLiteral("Logo"));
        row->addWidget(logo, 0, Qt::AlignVCenter);
        row->addSpacing(10);
    }

    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(
        gui::styled_label(to_qstring(APP), gui::BRAND_TITLE, ui_font(18, true), header));
    text->addWidget(
        gui::styled_label(to_qstring(PRODUCT_LINE), gui::BRAND_SUB, ui_font(10, true), header));
    auto* site_row = new QHBoxLayout;
    site_row->setSpacing(0);
    site_row->addWidget(gui::styled_label(to_qstring(TAGLINE) + QStringLiteral("  |  "),
                                          gui::BRAND_SUB, ui_font(9), header));
    site_row->addWidget(make_website_link(header));
    site_row->addStretch(1);
    text->addLayout(site_row);
    auto* download_row = new QHBoxLayout;
    download_row->setSpacing(0);
    download_row->addWidget(gui::styled_label(QStringLiteral("Download / Update Software from:  "),
                                              gui::BRAND_SUB, ui_font(9), header));
    download_row->addWidget(
        make_link_label(header, to_qstring(OVN_DOWNLOAD_LABEL), to_qstring(OVN_DOWNLOAD_URL)));
    download_row->addStretch(1);
    text->addLayout(download_row);
    update_notice_ = new ClickableLabel(QString(), header);
    // Read out as what it says; the description tells what it is. Out of
    // sight (and of the Tab order) until there is a notice.
    update_notice_->setAccessibleDescription(QStringLiteral("Update notice"));
    update_notice_->hide();
    // The version comes from the server: never read as markup.
    update_notice_->setTextFormat(Qt::PlainText);
    gui::set_label_style(update_notice_, gui::BRAND_SUB);
    update_notice_->setFont(ui_font(8, true));
    // The address is read at the time of the click, not when connecting, so the handler can be set
    // up long before an update is known. While update_url_ is empty a click does nothing.
    connect(update_notice_, &ClickableLabel::clicked, this, [this] {
        if (!update_url_.isEmpty())
            open_address(update_url_);
    });
    text->addWidget(update_notice_);
    row->addLayout(text);
    row->addStretch(1);

    // The ampersands set the Alt keys: T, K and B here, R for the review button and G for the
    // generate button. A new button in this window needs a letter of its own, since Qt only moves
    // between widgets that share one instead of pressing them.
    auto* all_tender_list = new QPushButton(QStringLiteral("ALL TENDER LIS&T"), header);
    auto* live_tenders = new QPushButton(QStringLiteral("LIVE LS&K TENDERS"), header);
    auto* about = new QPushButton(QStringLiteral("A&bout"), header);
    row->addWidget(all_tender_list, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(live_tenders, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(about, 0, Qt::AlignVCenter);
    connect(about, &QPushButton::clicked, this, [this] { show_about(); });
    connect(live_tenders, &QPushButton::clicked, live_monitor_,
            &live::gui::LiveTenderMonitor::show_live_tenders);
    connect(all_tender_list, &QPushButton::clicked, this,
            [] { open_address(to_qstring(OVN_TENDER_MONITOR_URL)); });
    return header;
}

QWidget* App::build_sources_row() {
    auto* row_widget = new QWidget(this);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    tender_sources_ = new DocumentSourceBox(DocumentSide::Tender, row_widget);
    bidder_sources_ = new DocumentSourceBox(DocumentSide::Bidder, row_widget);
    // Equal stretch gives the tender and bidder boxes the same share of the width.
    row->addWidget(tender_sources_, 1);
    row->addWidget(bidder_sources_, 1);
    return row_widget;
}

// Creates status_, which the constructor connects to the profile panel and set_progress() writes
// to, so this row must be built before either is used.
QWidget* App::build_profile_row() {
    profile_row_ = new ProfileRow(this);
    review_button_ = new QPushButton(QStringLiteral("&Review Documents"), profile_row_);
    review_button_->setObjectName(QStringLiteral("review_documents"));
    profile_row_->add_to_row(review_button_);
    // The status takes what the row leaves; a long message never moves the
    // buttons (it is cut on screen and read out whole).
    status_ = new gui::StatusLabel(QStringLiteral("Ready"), profile_row_);
    status_->setObjectName(QStringLiteral("status"));
    profile_row_->add_to_row(status_);
    return profile_row_;
}

// Fills rfp_list_ and profile_form_ and returns the scroll area around them, which is what the
// splitter takes.
QWidget* App::build_left_pane() {
    const ScrollablePanel panel = make_scrollable_panel(this);
    panel.scroll_area->setAccessibleName(QStringLiteral("Tender RFPs and bidder details"));
    rfp_list_ = new RfpListPanel(panel.content);
    panel.layout->addWidget(rfp_list_);
    panel.layout->addSpacing(8);
    profile_form_ = new ProfileForm(panel.content);
    panel.layout->addWidget(profile_form_);
    bind_panel_mousewheel(profile_form_, panel.scroll_area);
    return panel.scroll_area;
}

QWidget* App::build_right_pane() {
    // Scrolls on a small screen rather than squeezing the readiness check
    // below its ten lines.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The pane follows the width of the viewport, and with the horizontal bar switched off
    // anything wider would be out of reach. The minimum width set at the end of this function
    // prevents that.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(QStringLiteral("Generation and readiness"));
    auto* pane = new QWidget(scroll);
    scroll->setWidget(pane);
    auto* v = new QVBoxLayout(pane);
    v->setContentsMargins(8, 4, 8, 6);
    generation_options_ = new GenerationOptionsBox(pane);
    v->addWidget(generation_options_);
    connect(generation_options_, &GenerationOptionsBox::options_changed, this,
            &App::generation_options_changed);
    v->addSpacing(6);
    generate_button_ = gui::make_generate_button(pane, QStringLiteral("&GENERATE FINAL TECHNICAL BID"));
    generate_button_->setObjectName(QStringLiteral("generate"));
    v->addWidget(generate_button_);
    v->addSpacing(6);
    v->addWidget(separator(pane));

    auto* progress_title = new QLabel(QStringLiteral("Background Processing Status"), pane);
    progress_title->setFont(ui_font(11, true));
    v->addWidget(progress_title);
    progress_ = new QProgressBar(pane);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(QStringLiteral("Background processing progress"));
    // Matches the percentage scale of set_progress(), which passes its value through
    // clamp_progress() before it reaches the bar.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    v->addWidget(progress_);
    progress_text_ = new gui::StatusLabel(QStringLiteral("Ready"), pane);
    progress_text_->setObjectName(QStringLiteral("progress_text"));
    v->addWidget(progress_text_);
    v->addSpacing(4);
    v->addWidget(separator(pane));

    v->addWidget(gui::styled_label(QStringLiteral("Bid Readiness Check"), gui::SECTION,
                                   ui_font(11, true), pane));
    readiness_ = new ReadinessBox(pane);
    // The only stretch in this column, so spare height goes to the readiness check while the other
    // controls keep their own height.
    v->addWidget(readiness_, 1);
    v->addWidget(new gui::WrappedLabel(
        QStringLiteral("Output: You will be asked where to save the final Technical Bid PDF(s). "
                       "Image flattening is optional and unchecked by default. Letterhead on "
                       "Annexure VIII/X is optional. Annexure-I final page defaults to 3 Sign "
                       "(recommended); 2 Sign can be selected when required. Final files are "
                       "kept below 28 MB. Bidder profile is automatically saved for reuse next "
                       "time."),
        430, pane));
    // The splitter may narrow the pane to its controls' width, never below.
    scroll->setMinimumWidth(pane->minimumSizeHint().width() +
                            scroll->verticalScrollBar()->sizeHint().width());
    return scroll;
}

const GenerationOptions& App::generation_options() const {
    return generation_options_->options();
}

// ---------------------------------------------------------------------------
// Progress

void App::set_progress(double value, const QString& text) {
    // A null bar means the right pane has not been built yet, and the update is dropped.
    if (progress_ == nullptr)
        return;
    progress_->setValue(clamp_progress(value));
    progress_text_->setText(text);
    status_->setText(text);
    // repaint() draws at once, where update() would wait for the event loop; the new figures thus
    // appear even if the GUI thread goes straight on with long work. Hidden widgets are skipped,
    // as they have nothing to draw.
    for (QWidget* w : {static_cast<QWidget*>(progress_), static_cast<QWidget*>(progress_text_),
                       static_cast<QWidget*>(status_)}) {
        if (w->isVisible())
            w->repaint();
    }
}

// The form for worker threads. The message is converted and captured by value before posting, so
// the caller's string may go away as soon as this returns. The captured this means the window must
// still exist when the posted call runs.
void App::progress_ts(double pct, const std::string& msg) {
    poster_.post([this, pct, text = to_qstring(msg)] { set_progress(pct, text); });
}

// ---------------------------------------------------------------------------
// Start-up, showing and exit

void App::set_responsive_window() {
    // Starts from a fallback so that there is a usable geometry even without a screen. The full
    // screen size then picks the proportions, and the available area, which leaves out task bars
    // and docks, has the last word on size and position. A screen reporting zero width or height
    // keeps the fallback, which is still fitted to the area.
    WindowGeometry g = fallback_window_geometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        if (s.width() > 0 && s.height() > 0)
            g = responsive_window_geometry(s.width(), s.height());
        const QRect area = screen->availableGeometry();
        g = fit_window_to_area(g, area.x(), area.y(), area.width(), area.height());
    }
    setMinimumSize(g.min_width, g.min_height);
    resize(g.width, g.height);
    move(g.x, g.y);
}

void App::show_main_window() {
    // The keyboard starts at the first step of the work, not on a button
    // that opens the browser.
    tender_sources_->add_folder_button()->setFocus(Qt::OtherFocusReason);
#ifdef _WIN32
    // The geometry from set_responsive_window() stays in use here as the size the window returns
    // to when it is no longer maximised.
    showMaximized();
#else
    show();
#endif
    raise();
    activateWindow();
}

void App::show_brand_splash() {
    // A missing or unreadable logo is left out by the splash itself; there is
    // no other way for it to fail.
    auto* splash = new BrandSplash(options_.folders.asset_dir);
    splash->place_on_screen();
    splash->show();
    // The splash has no parent and can be gone before the timer fires, so it is held through a
    // QPointer that turns null on deletion. The main window is shown in either case. Passing this
    // as the context drops the call if the window is destroyed first.
    QTimer::singleShot(SPLASH_MS, this, [this, splash = QPointer<BrandSplash>(splash)] {
        if (splash)
            splash->close();
        show_main_window();
    });
}

void App::exit_application() {
    // A second request while the exit is under way is ignored, so the backup and clean-up below
    // are not started again by the close events they lead to.
    if (exiting_)
        return;
    // Leaving now ends the run part way: the bids not yet finished are not
    // written. The operator decides; the default keeps the run going.
    if (generating_ &&
        QMessageBox::question(
            this, windowTitle(),
            QStringLiteral("Final Technical Bid generation is still running.\n\nExit anyway? "
                           "Bids not finished yet will not be saved."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Set only after the operator has agreed, because a refusal must leave the window fully
    // usable. It also has to come before closeAllWindows(), since closeEvent() accepts a close
    // only once this is true.
    exiting_ = true;
    if (tray_ != nullptr)
        tray_->stop();
    // From the store as it is on disk: the form may hold unsaved edits.
    profiles::ProfileStore(options_.folders.data_root).auto_backup_local();
    remove_temporary_files();
    hide();
    QApplication::closeAllWindows();
    // A caller that runs its own loop supplies end_event_loop to stop it; otherwise the
    // application's loop ends with code 0.
    if (options_.end_event_loop) {
        options_.end_event_loop();
    } else {
        QCoreApplication::exit(0);
    }
}

void App::closeEvent(QCloseEvent* event) {
    // The first close request is always refused and turned into exit_application(), which may ask
    // the operator. If the answer is No, the window simply stays open; if the exit goes ahead,
    // later close events find exiting_ set and are accepted.
    if (!exiting_) {
        event->ignore();
        exit_application();
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------------------
// Tray

void App::start_tray() {
    // tray_ stays null when the options switch the tray off, so code that uses it checks for null
    // first.
    tray_ =
        new TrayIcon(globe_tray_icon(options_.folders.asset_dir), to_qstring(window_title()), this);
    connect(tray_, &TrayIcon::action, this, &App::apply_tray_action);
    tray_->start();
}

bool App::tray_icon_present() const {
    return tray_ != nullptr && tray_->present();
}

// The names must match the ones TrayIcon emits, letter for letter; an unknown name does nothing.
// Exit takes the same path as closing the window, including the question asked during a running
// generation.
void App::apply_tray_action(const QString& action) {
    if (action == QLatin1String("show")) {
        showNormal();
        raise();
        activateWindow();
    } else if (action == QLatin1String("hide")) {
        hide();
    } else if (action == QLatin1String("exit")) {
        exit_application();
    }
}

void App::hide_if_minimized() {
    // Runs from a queued call, so the state is checked again: the window may have been restored in
    // the meantime. Without a tray icon it stays minimised on the task bar, because hiding it
    // would leave the user no way to bring it back.
    if (isMinimized() && tray_icon_present())
        hide();
}

void App::changeEvent(QEvent* event) {
    // The base class handles the event first, and only a change of window state that ends in
    // minimised goes further. Restoring or maximising also arrives here and is left alone.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // After the minimise has completed.
        QTimer::singleShot(0, this, &App::hide_if_minimized);
    }
}

// ---------------------------------------------------------------------------
// Update notice, about box

void App::start_update_check() {
    // The first function gets its own copy of the settings, so the check reads no window member
    // while it runs. The second one touches widgets and belongs on the GUI thread. An empty result
    // shows no notice, but update_check_finished is emitted both ways, after the notice has been
    // set, so a listener can rely on the label's state.
    gui::run_on_worker(
        poster_, [settings = options_.update_check] { return check_for_update(settings); },
        [this](std::optional<UpdateOffer> offer) {
            if (offer) {
                apply_update_check_result(to_qstring(offer->latest_version),
                                          to_qstring(offer->url));
            }
            emit update_check_finished(offer.has_value());
        });
}

void App::apply_update_check_result(const QString& latest_version, const QString& url) {
    // Stored before the label is shown, so the notice already has its address when it can first be
    // clicked. The label adds the "v" itself: a latest_version of 2.1 reads "v2.1", so the value
    // should come without that prefix.
    update_url_ = url;
    const QString notice = QStringLiteral("\u2B06 Update available: v") + latest_version;
    update_notice_->setText(notice);
    update_notice_->show();
    update_notice_->setStyleSheet(QStringLiteral("color: #bd5814;"));
}

// Opens the box with show(), so the main window stays usable, and each call creates a new one. The
// result is owned by this window and deletes itself when closed; callers must not delete it or
// keep the bare pointer beyond that.
AboutBox* App::show_about() {
    auto* box = new AboutBox(this, options_.folders.asset_dir);
    box->place_on_main_window();
    box->show();
    box->raise();
    return box;
}

QString App::copy_support_info_text() const {
    // The same text that the About box puts on the clipboard, returned here without touching the
    // clipboard.
    return to_qstring(support_info_text());
}

}  // namespace ovn::shell
