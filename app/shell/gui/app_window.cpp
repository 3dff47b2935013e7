#include "app/shell/gui/app_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/profiles/bidder_record.h"
#include "app/profiles/profile_store.h"
#include "app/shell/gui/about_box.h"
#include "app/shell/gui/brand_splash.h"
#include "app/shell/gui/brand_style.h"
#include "app/shell/gui/link_label.h"
#include "app/shell/gui/scroll_panel.h"
#include "app/shell/gui/tray_icon.h"
#include "app/shell/gui/window_icon.h"
#include "app/shell/shell_settings.h"
#include "app/shell/support_info.h"
#include "app/shell/window_rules.h"

namespace ovn::shell {
namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QPushButton* plain_button(QWidget* parent, const QString& text) {
    return new QPushButton(text, parent);
}

QFrame* separator(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QLabel* wrapped_label(const QString& text, int wrap, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setMaximumWidth(wrap);
    return l;
}

// Width of `chars` average characters of the widget's font, as Tk sizes entries.
int char_width(const QWidget* w, int chars) {
    return w->fontMetrics().averageCharWidth() * chars + 12;
}

}  // namespace

App::App(AppOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), poster_(this) {
    setWindowTitle(QString::fromStdString(window_title()));
    setStyleSheet(brand_style_sheet());
    _set_responsive_window();
    apply_ovn_window_icon(this, options_.folders.asset_dir);
    if (options_.use_tray)
        start_tray();
    _build_ui();
    if (options_.schedule_startup_jobs) {
        QTimer::singleShot(UPDATE_CHECK_DELAY_MS, this, &App::_start_update_check);
    }
}

App::~App() = default;

// ---------------------------------------------------------------------------
// Layout

void App::_build_ui() {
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
    top_layout->addWidget(wrapped_label(
        QStringLiteral(
            "Tender-ready workflow | Payment \u2192 RFP Cover \u2192 Annexure I-X \u2192 "
            "NIT/Corrigendum \u2192 Other docs \u2192 Bidder docs. Signature/seal "
            "required on every final PDF page."),
        1180, top));
    top_layout->addSpacing(8);
    top_layout->addWidget(build_sources_row());
    top_layout->addSpacing(6);
    top_layout->addWidget(build_profile_row());
    root->addWidget(top);

    auto* body = new QWidget(central);
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(8, 5, 8, 7);
    auto* split = new QSplitter(Qt::Horizontal, body);
    split->setChildrenCollapsible(false);
    split->addWidget(build_left_pane());
    split->addWidget(build_right_pane());
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({3000, 2000});
    body_layout->addWidget(split);
    root->addWidget(body, 1);

    setCentralWidget(central);
}

QWidget* App::build_header() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QPixmap logo;
    if (logo.load(
            QString::fromStdString((options_.folders.asset_dir / "logo_header.png").string()))) {
        ui_.logo = new QLabel(header);
        ui_.logo->setPixmap(logo);
        row->addWidget(ui_.logo, 0, Qt::AlignVCenter);
        row->addSpacing(10);
    }

    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(styled_label(qs(APP), BRAND_TITLE, ui_font(18, true), header));
    text->addWidget(styled_label(qs(PRODUCT_LINE), BRAND_SUB, ui_font(10, true), header));
    auto* site_row = new QHBoxLayout;
    site_row->setSpacing(0);
    site_row->addWidget(
        styled_label(qs(TAGLINE) + QStringLiteral("  |  "), BRAND_SUB, ui_font(9), header));
    site_row->addWidget(_make_website_link(header));
    site_row->addStretch(1);
    text->addLayout(site_row);
    auto* dl_row = new QHBoxLayout;
    dl_row->setSpacing(0);
    dl_row->addWidget(styled_label(QStringLiteral("Download / Update Software from:  "), BRAND_SUB,
                                   ui_font(9), header));
    dl_row->addWidget(_make_link_label(header, qs(OVN_DOWNLOAD_LABEL), qs(OVN_DOWNLOAD_URL)));
    dl_row->addStretch(1);
    text->addLayout(dl_row);
    ui_.update_label = new ClickableLabel(QString(), header);
    // The version comes from the server: never read as markup.
    ui_.update_label->setTextFormat(Qt::PlainText);
    set_label_style(ui_.update_label, BRAND_SUB);
    ui_.update_label->setFont(ui_font(8, true));
    connect(ui_.update_label, &ClickableLabel::clicked, this, [this] {
        if (!update_url_.isEmpty())
            open_address(update_url_);
    });
    text->addWidget(ui_.update_label);
    row->addLayout(text);
    row->addStretch(1);

    ui_.all_tender_list = plain_button(header, QStringLiteral("ALL TENDER LIST"));
    ui_.live_tenders = plain_button(header, QStringLiteral("LIVE LSK TENDERS"));
    ui_.about = plain_button(header, QStringLiteral("About"));
    row->addWidget(ui_.all_tender_list, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(ui_.live_tenders, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    row->addWidget(ui_.about, 0, Qt::AlignVCenter);
    connect(ui_.about, &QPushButton::clicked, this, [this] { show_about(); });
    connect(ui_.all_tender_list, &QPushButton::clicked, this,
            [] { open_address(qs(OVN_TENDER_MONITOR_URL)); });
    return header;
}

QWidget* App::build_sources_row() {
    auto* row_widget = new QWidget(this);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);

    auto make_side = [&](const QString& title, bool with_signature, QPushButton*& add_folder,
                         QPushButton*& add_files, QPushButton*& clear, QLabel*& status,
                         const QString& initial) {
        auto* box = new QGroupBox(title, row_widget);
        auto* v = new QVBoxLayout(box);
        auto* buttons = new QHBoxLayout;
        add_folder = _mk_tk_button(box, QStringLiteral("Add Folder"));
        add_files = _mk_tk_button(box, QStringLiteral("Add PDF File(s)"));
        buttons->addWidget(add_folder);
        buttons->addWidget(add_files);
        if (with_signature) {
            ui_.select_signature = _mk_tk_button(box, QStringLiteral("Select Signature / Seal"));
            buttons->addWidget(ui_.select_signature);
        }
        clear = plain_button(box, QStringLiteral("Clear"));
        buttons->addWidget(clear);
        buttons->addStretch(1);
        v->addLayout(buttons);
        status = new QLabel(initial, box);
        v->addWidget(status);
        row->addWidget(box, 1);
    };
    make_side(QStringLiteral("1. TENDER DOCUMENTS"), false, ui_.tender_add_folder,
              ui_.tender_add_files, ui_.tender_clear, ui_.tender_status,
              QStringLiteral("No tender documents selected"));
    make_side(QStringLiteral("2. BIDDER DOCUMENTS"), true, ui_.bidder_add_folder,
              ui_.bidder_add_files, ui_.bidder_clear, ui_.bidder_status,
              QStringLiteral("No bidder documents selected"));
    return row_widget;
}

QWidget* App::build_profile_row() {
    auto* row_widget = new QWidget(this);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Saved Bidder Profile:"), row_widget));
    ui_.profile_combo = new QComboBox(row_widget);
    ui_.profile_combo->setEditable(true);
    ui_.profile_combo->setInsertPolicy(QComboBox::NoInsert);
    ui_.profile_combo->addItem(QStringLiteral("New / Manual Entry"));
    ui_.profile_combo->setFixedWidth(char_width(ui_.profile_combo, 43));
    row->addWidget(ui_.profile_combo);
    ui_.save_profile = _mk_tk_button(row_widget, QStringLiteral("Save Bidder Profile"));
    ui_.backup_profiles = plain_button(row_widget, QStringLiteral("Backup All Profiles"));
    ui_.restore_profiles = plain_button(row_widget, QStringLiteral("Restore Profiles"));
    ui_.import_bidder = plain_button(row_widget, QStringLiteral("Import Bidder Details"));
    ui_.export_bidder = plain_button(row_widget, QStringLiteral("Export Bidder Details"));
    ui_.review_documents = plain_button(row_widget, QStringLiteral("Review Documents"));
    for (QPushButton* b : {ui_.save_profile, ui_.backup_profiles, ui_.restore_profiles,
                           ui_.import_bidder, ui_.export_bidder, ui_.review_documents}) {
        row->addWidget(b);
    }
    ui_.status = new QLabel(QStringLiteral("Ready"), row_widget);
    row->addSpacing(6);
    row->addWidget(ui_.status, 1);
    return row_widget;
}

void App::build_rfp_tree(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    ui_.rfp_tree = tree;
    struct Column {
        const char* heading;
        int width;
        bool fixed;
        Qt::Alignment align;
    };
    const Column columns[] = {
        {"Apply", 58, true, Qt::AlignHCenter},   {"District", 95, true, Qt::AlignLeft},
        {"LSK Name", 175, false, Qt::AlignLeft}, {"RFP Ref. No.", 170, false, Qt::AlignLeft},
        {"Date", 80, true, Qt::AlignHCenter},    {"EMD/Fees Receipt", 150, false, Qt::AlignLeft},
    };
    tree->setColumnCount(6);
    QStringList headings;
    for (const auto& c : columns)
        headings << QString::fromLatin1(c.heading);
    tree->setHeaderLabels(headings);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setUniformRowHeights(true);
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    for (int i = 0; i < 6; ++i) {
        header->setSectionResizeMode(
            i, columns[i].fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        tree->setColumnWidth(i, columns[i].width);
        tree->headerItem()->setTextAlignment(i, columns[i].align | Qt::AlignVCenter);
    }
    // Seven rows high, headings included above them.
    const int row_h = tree->fontMetrics().height() + 6;
    tree->setFixedHeight(header->sizeHint().height() + 7 * row_h + 2 * tree->frameWidth());
}

QWidget* App::build_profile_form(QWidget* parent) {
    auto* form = new QWidget(parent);
    ui_.profile_form = form;
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    int r = 0;
    for (const auto& f : profiles::FIELDS) {
        const std::string key(f.key);
        auto* label = new QLabel(qs(f.label), form);
        QWidget* input = nullptr;
        if (key == "constitution") {
            auto* combo = new QComboBox(form);
            for (const auto& t : profiles::BIDDER_TYPES)
                combo->addItem(qs(t));
            combo->setCurrentText(QStringLiteral("Proprietorship"));
            input = combo;
        } else {
            input = new QLineEdit(form);
        }
        input->setObjectName(QString::fromStdString("field_" + key));
        grid->addWidget(label, r, 0);
        grid->addWidget(input, r, 1);
        ui_.field_labels[key] = label;
        ui_.field_widgets[key] = input;
        ++r;
    }
    auto* below = new QVBoxLayout;
    below->setSpacing(4);
    below->addWidget(new QLabel(
        QStringLiteral("Entity Registration Certificates + issue dates (detected/imported; "
                       "software formats these into clean lines)"),
        form));
    ui_.entity_text = new QPlainTextEdit(form);
    ui_.entity_text->setFixedHeight(ui_.entity_text->fontMetrics().lineSpacing() * 3 + 12);
    ui_.entity_text->setMinimumWidth(char_width(ui_.entity_text, 52));
    below->addWidget(ui_.entity_text);
    auto* sla_row = new QHBoxLayout;
    sla_row->addWidget(new QLabel(QStringLiteral("Already signed SLA in this district?"), form));
    ui_.sla_yesno = new QComboBox(form);
    ui_.sla_yesno->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
    ui_.sla_yesno->setFixedWidth(char_width(ui_.sla_yesno, 12));
    sla_row->addWidget(ui_.sla_yesno);
    sla_row->addStretch(1);
    below->addLayout(sla_row);
    below->addWidget(
        new QLabel(QStringLiteral("Existing awarded LSK name(s) - comma separated"), form));
    ui_.sla_names_entry = new QLineEdit(form);
    below->addWidget(ui_.sla_names_entry);
    for (const char* note :
         {"If No: Annexure-VIII will show Nil/None and table row NIL | NIL | NONE.",
          "Tip: Mouse wheel over any Bidder Details field scrolls this panel up/down."}) {
        auto* l = new QLabel(QString::fromLatin1(note), form);
        l->setFont(ui_font(8));
        below->addWidget(l);
    }
    grid->addLayout(below, r, 0, 1, 2);
    return form;
}

QWidget* App::build_left_pane() {
    const ScrollablePanel panel = _make_scrollable_panel(this);
    ui_.left_canvas = panel.canvas;
    auto* v = static_cast<QVBoxLayout*>(panel.content->layout());
    QWidget* c = panel.content;

    v->addWidget(new QLabel(QStringLiteral(
        "Detected Tender RFPs - tick the LSK(s) to APPLY (maximum 3 in one district)")));
    static_cast<QLabel*>(v->itemAt(v->count() - 1)->widget())->setFont(ui_font(11, true));
    build_rfp_tree(c);
    v->addWidget(ui_.rfp_tree);

    auto* actions = new QHBoxLayout;
    ui_.edit_rfp = plain_button(c, QStringLiteral("Edit Selected RFP Details"));
    ui_.upload_receipt = _mk_tk_button(c, QStringLiteral("Upload EMD/Tender Fees Receipt"));
    ui_.remove_receipt = plain_button(c, QStringLiteral("Remove Receipt"));
    actions->addWidget(ui_.edit_rfp);
    actions->addWidget(ui_.upload_receipt);
    actions->addWidget(ui_.remove_receipt);
    auto* edit_hint = new QLabel(QStringLiteral("EDIT THE DETAILS IF REQUIRED"), c);
    edit_hint->setFont(ui_font(10, true));
    actions->addSpacing(6);
    actions->addWidget(edit_hint);
    actions->addStretch(1);
    v->addLayout(actions);

    auto* help = wrapped_label(
        QStringLiteral("Click the Apply box to tick/untick. Double-click any cell - District, LSK "
                       "Name, RFP Ref. No. or Date - to correct it. If 10 LSKs are detected, "
                       "choose only your preferred 1, 2 or 3. Select a row and click \"Upload "
                       "EMD/Tender Fees Receipt\" (PDF or photo) to attach its own payment proof "
                       "- it is placed as the very first page(s) of that LSK's final Technical "
                       "Bid PDF."),
        560, c);
    help->setFont(ui_font(8));
    v->addWidget(help);
    v->addSpacing(8);

    auto* form_heading = new QLabel(
        QStringLiteral("Bidder Profile & Details \u2014 Manual / Imported Text / Saved Profile"),
        c);
    form_heading->setFont(ui_font(11, true));
    v->addWidget(form_heading);
    v->addWidget(build_profile_form(c));
    _bind_panel_mousewheel(ui_.profile_form, ui_.left_canvas);
    return panel.outer;
}

QWidget* App::build_right_pane() {
    auto* pane = new QWidget(this);
    auto* v = new QVBoxLayout(pane);
    v->setContentsMargins(8, 4, 8, 6);

    auto* options = new QGroupBox(QStringLiteral("Generation Options"), pane);
    auto* ov = new QVBoxLayout(options);
    ui_.flatten =
        new QCheckBox(QStringLiteral("Flatten final PDF to image (recommended)"), options);
    ui_.letterhead = new QCheckBox(QStringLiteral("Add letterhead on Annexure VIII && X"), options);
    ov->addWidget(ui_.flatten);
    ov->addWidget(ui_.letterhead);
    auto* signs = new QHBoxLayout;
    signs->addWidget(new QLabel(QStringLiteral("Annexure-I final page:"), options));
    ui_.signs_2 = new QRadioButton(QStringLiteral("2 Sign"), options);
    ui_.signs_3 = new QRadioButton(QStringLiteral("3 Sign (Recommended)"), options);
    auto* group = new QButtonGroup(options);
    group->addButton(ui_.signs_2, 2);
    group->addButton(ui_.signs_3, 3);
    ui_.signs_3->setChecked(true);
    signs->addWidget(ui_.signs_2);
    signs->addWidget(ui_.signs_3);
    signs->addStretch(1);
    ov->addLayout(signs);
    v->addWidget(options);
    connect(ui_.flatten, &QCheckBox::toggled, this, [this](bool on) {
        flatten_output = on;
        emit generation_options_changed();
    });
    connect(ui_.letterhead, &QCheckBox::toggled, this, [this](bool on) {
        annexure_letterhead = on;
        emit generation_options_changed();
    });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        annex1_final_signs = id;
        emit generation_options_changed();
    });

    v->addSpacing(6);
    ui_.generate = make_generate_button(pane, QStringLiteral("GENERATE FINAL TECHNICAL BID"));
    v->addWidget(ui_.generate);
    v->addSpacing(6);
    v->addWidget(separator(pane));
    auto* bg = new QLabel(QStringLiteral("Background Processing Status"), pane);
    bg->setFont(ui_font(11, true));
    v->addWidget(bg);
    ui_.progress = new QProgressBar(pane);
    ui_.progress->setRange(0, 100);
    ui_.progress->setValue(0);
    ui_.progress->setTextVisible(false);
    v->addWidget(ui_.progress);
    ui_.progress_text = new QLabel(QStringLiteral("Ready"), pane);
    v->addWidget(ui_.progress_text);
    v->addSpacing(4);
    v->addWidget(separator(pane));
    v->addWidget(
        styled_label(QStringLiteral("Bid Readiness Check"), SECTION, ui_font(11, true), pane));
    ui_.readiness = new QTextEdit(pane);
    ui_.readiness->setReadOnly(true);
    ui_.readiness->setLineWrapMode(QTextEdit::WidgetWidth);
    // Ten lines when there is room; it gives way on small screens.
    ui_.readiness->setMinimumHeight(ui_.readiness->fontMetrics().lineSpacing() * 4 + 12);
    v->addWidget(ui_.readiness, 1);
    v->addWidget(wrapped_label(
        QStringLiteral("Output: You will be asked where to save the final Technical Bid PDF(s). "
                       "Image flattening is optional and unchecked by default. Letterhead on "
                       "Annexure VIII/X is optional. Annexure-I final page defaults to 3 Sign "
                       "(recommended); 2 Sign can be selected when required. Final files are "
                       "kept below 28 MB. Bidder profile is automatically saved for reuse next "
                       "time."),
        430, pane));
    return pane;
}

// ---------------------------------------------------------------------------
// Progress

void App::set_progress(double value, const QString& text) {
    if (ui_.progress == nullptr)
        return;
    ui_.progress->setValue(clamp_progress(value));
    ui_.progress_text->setText(text);
    ui_.status->setText(text);
    for (QWidget* w :
         {static_cast<QWidget*>(ui_.progress), static_cast<QWidget*>(ui_.progress_text),
          static_cast<QWidget*>(ui_.status)}) {
        if (w->isVisible())
            w->repaint();
    }
}

void App::_progress_ts(double pct, const std::string& msg) {
    poster_.post([this, pct, text = QString::fromStdString(msg)] { set_progress(pct, text); });
}

// ---------------------------------------------------------------------------
// Start-up, showing and exit

void App::_set_responsive_window() {
    WindowGeometry g = fallback_window_geometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        if (s.width() > 0 && s.height() > 0)
            g = responsive_window_geometry(s.width(), s.height());
    }
    setMinimumSize(g.min_width, g.min_height);
    resize(g.width, g.height);
    move(g.x, g.y);
}

void App::show_main_window() {
#ifdef _WIN32
    showMaximized();
#else
    show();
#endif
    raise();
    activateWindow();
}

void App::_show_brand_splash() {
    BrandSplash* splash = nullptr;
    try {
        splash = new BrandSplash(options_.folders.asset_dir);
        splash->place_on_screen();
        splash->show();
    } catch (...) {
        delete splash;
        show_main_window();
        return;
    }
    QTimer::singleShot(SPLASH_MS, this, [this, splash = QPointer<BrandSplash>(splash)] {
        if (splash)
            splash->close();
        show_main_window();
    });
}

void App::_exit_application() {
    if (exiting_)
        return;
    exiting_ = true;
    try {
        if (tray_ != nullptr)
            tray_->stop();
    } catch (...) {
    }
    try {
        // From the store as it is on disk: the form may hold unsaved edits.
        profiles::ProfileStore(options_.folders.data_root).auto_backup_local();
    } catch (...) {
    }
    try {
        hide();
        QApplication::closeAllWindows();
    } catch (...) {
    }
    if (options_.end_event_loop) {
        options_.end_event_loop();
    } else {
        QCoreApplication::exit(0);
    }
}

void App::closeEvent(QCloseEvent* event) {
    if (!exiting_) {
        event->ignore();
        _exit_application();
        return;
    }
    event->accept();
}

// ---------------------------------------------------------------------------
// Tray

void App::start_tray() {
    tray_ = new TrayIcon(globe_tray_icon(options_.folders.asset_dir),
                         QString::fromStdString(window_title()), this);
    connect(tray_, &TrayIcon::action, this, &App::_apply_tray_action);
    tray_->start();
}

bool App::tray_icon_present() const {
    return tray_ != nullptr && tray_->present();
}

void App::_apply_tray_action(const QString& action) {
    if (action == QLatin1String("show")) {
        showNormal();
        raise();
        activateWindow();
    } else if (action == QLatin1String("hide")) {
        hide();
    } else if (action == QLatin1String("exit")) {
        _exit_application();
    }
}

void App::_hide_if_minimized() {
    if (isMinimized() && tray_icon_present())
        hide();
}

void App::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // After the minimise has completed.
        QTimer::singleShot(0, this, &App::_hide_if_minimized);
    }
}

// ---------------------------------------------------------------------------
// Links, update notice, about box

ClickableLabel* App::_make_website_link(QWidget* parent, const QString& text, const char* style) {
    return make_link_label(parent, text.isEmpty() ? qs(OVN_WEBSITE_LABEL) : text,
                           qs(OVN_WEBSITE_URL), style);
}

ClickableLabel* App::_make_link_label(QWidget* parent, const QString& text, const QString& address,
                                      const char* style) {
    return make_link_label(parent, text, address, style);
}

void App::_start_update_check() {
    run_on_worker(
        poster_, [settings = options_.update_check] { return check_for_update(settings); },
        [this](std::optional<UpdateOffer> offer) {
            if (offer) {
                _apply_update_check_result(QString::fromStdString(offer->latest_version),
                                           QString::fromStdString(offer->url));
            }
            emit update_check_finished(offer.has_value());
        });
}

void App::_apply_update_check_result(const QString& latest_version, const QString& url) {
    update_url_ = url;
    ui_.update_label->setText(QStringLiteral("\u2B06 Update available: v") + latest_version);
    ui_.update_label->setStyleSheet(QStringLiteral("color: #bd5814;"));
}

AboutBox* App::show_about() {
    auto* box = new AboutBox(this, options_.folders.asset_dir);
    box->place_on_main_window();
    box->show();
    box->raise();
    return box;
}

QString App::_copy_support_info_text() const {
    return QString::fromStdString(support_info_text());
}

}  // namespace ovn::shell
