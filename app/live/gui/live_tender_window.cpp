/*
 * Shows the live tender list in its own window and turns the operator's clicks into calls on the
 * monitor or copies to the clipboard. The monitor's status signal rewrites the two status lines;
 * its records signal and any change of search text or district lead to populate_live_tender_tree,
 * which filters the monitor's index, hands the rows to the model and asks for a column fit. The
 * fit waits on a short timer so that bursts of changes cost one pass. Copying and opening work on
 * the row selected_live_tender finds, and mouse events caught by the event filter drive a tooltip
 * for texts cut off by their column.
 */
#include "app/live/gui/live_tender_window.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/clickable_label.h"
#include "app/common/gui/qt_convert.h"
#include "app/common/text.h"
#include "app/common/utf8.h"
#include "app/live/gui/live_tender_model.h"
#include "app/live/gui/live_tender_monitor.h"
#include "app/shell/shell_settings.h"

namespace ovn::live::gui {
namespace {

using ovn::gui::char_width;
using ovn::gui::to_qstring;
using ovn::gui::ui_font;

QString qs(std::string_view s) {
    return to_qstring(s);
}

// `text` marks its Alt-letter with "&"; the accessible name is the text as
// shown.
QPushButton* button(QWidget* parent, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return b;
}

// Counted from the last request, not the first, as each request restarts the timer.
constexpr int FIT_DELAY_MS = 80;

// Assistive technology meets this window as a window, as it does the main
// one, not as a plain area of widgets.
QAccessibleInterface* window_accessible(const QString& class_name, QObject* object) {
    // Qt offers the factory other classes as well; null leaves those to the factories that would
    // otherwise serve them. The isWidgetType check is what makes the cast below valid.
    if (class_name == QLatin1String(LiveTenderWindow::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

LiveTenderWindow::LiveTenderWindow(LiveTenderMonitor* monitor) : monitor_(monitor) {
    // A new window is built at every opening, but the factory belongs to the whole process; the
    // static initialiser installs it just once.
    static const bool accessible_as_window = [] {
        QAccessible::installFactory(&window_accessible);
        return true;
    }();
    (void)accessible_as_window;
    // Search text, district and column widths go with the window at closing; the next opening
    // starts afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("LIVE LSK TENDERS - MP Tenders - ") + qs(shell::APP));
    setAccessibleName(windowTitle());
    // The application's icon is every top-level window's default.
    setStyleSheet(ovn::gui::brand_style_sheet());

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 10, 12, 10);
    v->addWidget(build_header());

    ui_.status = new QLabel(this);
    ui_.status->setFont(ui_font(9, true));
    // Read out as what they say; the descriptions tell what they are.
    ui_.status->setAccessibleDescription(QStringLiteral("Live tender source status"));
    // Text containing angle brackets is shown as written; by default the label could take it for
    // rich text.
    ui_.status->setTextFormat(Qt::PlainText);
    ui_.next = new QLabel(this);
    ui_.next->setAccessibleDescription(QStringLiteral("Next automatic refresh"));
    ui_.next->setTextFormat(Qt::PlainText);
    v->addWidget(ui_.status);
    v->addWidget(ui_.next);
    v->addWidget(build_filters());
    build_tree();
    // The only part with a stretch factor, so extra height goes to the list.
    v->addWidget(ui_.tree, 1);
    v->addWidget(build_actions());

    // Resizes of the tree start this timer through the event filter, so it has to exist before the
    // window is first laid out.
    fit_timer_ = new QTimer(this);
    fit_timer_->setSingleShot(true);
    fit_timer_->setInterval(FIT_DELAY_MS);
    connect(fit_timer_, &QTimer::timeout, this, &LiveTenderWindow::fit_live_columns);

    // The time left runs down without waiting for a refresh.
    retime_timer_ = new QTimer(this);
    retime_timer_->setInterval(monitor_->options().retime_ms);
    connect(retime_timer_, &QTimer::timeout, this, [this] { model_->retime(monitor_->now()); });
    retime_timer_->start();

    connect(monitor_, &LiveTenderMonitor::status_changed, this,
            &LiveTenderWindow::update_status_lines);
    // The constructor itself leaves the table and the status lines empty; the monitor fills both
    // just after showing the window.
    connect(monitor_, &LiveTenderMonitor::records_changed, this,
            &LiveTenderWindow::populate_live_tender_tree);
    place_on_screen();
}

LiveTenderWindow::~LiveTenderWindow() {
    // The tooltip is a top-level label without a parent, so Qt does not delete it with the window.
    // It may still be null, if no text was ever cut off.
    delete tip_;
}

void LiveTenderWindow::place_on_screen() {
    const QScreen* screen = QApplication::primaryScreen();
    if (screen == nullptr) {
        resize(1240, 700);
        return;
    }
    const QRect avail = screen->availableGeometry();
    // Leaves room for the frame on small screens: an available area of 1366 by 728 gives 1286 by
    // 618, while 1920 by 1040 gives the full 1360 by 760.
    resize(std::min(1360, avail.width() - 80), std::min(760, avail.height() - 110));
    // Counted from the available area rather than the screen's corner, which a task bar at the top
    // or left may cover.
    move(avail.topLeft() + QPoint(30, 30));
}

QWidget* LiveTenderWindow::build_header() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    auto* left = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("LIVE LSK TENDER MONITOR - MP TENDERS"), header);
    title->setFont(ui_font(14, true));
    ovn::gui::set_label_style(title, ovn::gui::BRAND_TITLE);
    left->addWidget(title);
    auto* site = link_label(header, qs(shell::OVN_WEBSITE_LABEL), qs(shell::OVN_WEBSITE_URL),
                            QStringLiteral("Maker's web site"));
    left->addWidget(site, 0, Qt::AlignLeft);
    left->addStretch(1);
    row->addLayout(left);
    row->addStretch(1);

    auto* buttons = new QVBoxLayout;
    ui_.refresh = button(header, QStringLiteral("&Refresh Now"));
    ui_.open_portal = button(header, QStringLiteral("Open &MP Tenders"));
    buttons->addWidget(ui_.refresh);
    buttons->addWidget(ui_.open_portal);
    buttons->addStretch(1);
    row->addLayout(buttons);
    row->addSpacing(12);
    // Passes false, so that a failed refresh the operator asked for is reported in a box.
    connect(ui_.refresh, &QPushButton::clicked, this,
            [this] { monitor_->refresh_live_tenders(false); });
    // Opens the configured page address as it stands, without the worker look-up that a
    // double-click on a row goes through.
    connect(ui_.open_portal, &QPushButton::clicked, this, [this] {
        monitor_->options().dialogs.open_address(
            to_qstring(monitor_->options().org_page));
    });

    // The maker's contacts, as the about box lists them.
    auto* contact = new QVBoxLayout;
    contact->setSpacing(0);
    auto* name = new QLabel(qs(shell::OVN_CONTACT_NAME), header);
    name->setFont(ui_font(9, true));
    contact->addWidget(name);
    struct Line {
        const char* caption;
        QString text;
        QString address;
    };
    const Line lines[] = {
        {"Mobile / WhatsApp: ", qs(shell::OVN_CONTACT_MOBILE),
         to_qstring(shell::messaging_link(shell::OVN_CONTACT_MOBILE))},
        {"Email: ", qs(shell::OVN_CONTACT_EMAIL),
         to_qstring(shell::mail_link(shell::OVN_CONTACT_EMAIL))},
        {"Website: ", qs(shell::OVN_WEBSITE_LABEL), qs(shell::OVN_WEBSITE_URL)},
        {"All Tender List: ", qs(shell::OVN_TENDER_MONITOR_LABEL),
         qs(shell::OVN_TENDER_MONITOR_URL)},
        {"Download: ", qs(shell::OVN_DOWNLOAD_LABEL), qs(shell::OVN_DOWNLOAD_URL)},
    };
    for (const auto& l : lines) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(new QLabel(QString::fromLatin1(l.caption), header));
        // The description is the caption without its colon: "Email: " is trimmed to "Email:" and
        // loses its last character, leaving "Email".
        line->addWidget(link_label(header, l.text, l.address,
                                   QString::fromLatin1(l.caption).trimmed().chopped(1)));
        line->addStretch(1);
        contact->addLayout(line);
    }
    row->addLayout(contact);
    return header;
}

// The address is captured by value and opened through the monitor's dialogs, so replaced dialogs
// see these clicks too.
QLabel* LiveTenderWindow::link_label(QWidget* parent, const QString& text, const QString& address,
                                     const QString& accessible_name) {
    // One Tab stop per link; Enter or the space bar opens it.
    auto* l = new ovn::gui::ClickableLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    ovn::gui::set_label_style(l, ovn::gui::LINK);
    l->setFont(ui_font(9, false, true));
    // Set as the description, which leaves the visible link text to serve as the name.
    l->setAccessibleDescription(accessible_name);
    connect(l, &ovn::gui::ClickableLabel::clicked, this,
            [this, address] { monitor_->options().dialogs.open_address(address); });
    return l;
}

QWidget* LiveTenderWindow::build_filters() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 4);
    auto* search_label = new QLabel(QStringLiteral("Search:"), box);
    ui_.search = new QLineEdit(box);
    ui_.search->setAccessibleName(QStringLiteral("Search"));
    ui_.search->setFixedWidth(char_width(ui_.search, 32));
    search_label->setBuddy(ui_.search);
    auto* district_label = new QLabel(QStringLiteral("District:"), box);
    ui_.district = new QComboBox(box);
    ui_.district->setEditable(false);
    ui_.district->setAccessibleName(QStringLiteral("District"));
    // Together with the size policy below, this fixes the width at about 18 characters, so a long
    // district name does not widen the filter row.
    ui_.district->setMinimumContentsLength(18);
    ui_.district->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    district_label->setBuddy(ui_.district);
    // The choices are those of the list as it is when the window opens.
    for (const auto& d : live_district_choices(monitor_->state().live_tenders()))
        ui_.district->addItem(to_qstring(d));
    ui_.district->setCurrentIndex(0);

    row->addWidget(search_label);
    row->addWidget(ui_.search);
    row->addSpacing(14);
    row->addWidget(district_label);
    row->addWidget(ui_.district);
    row->addStretch(1);
    // Connected only after the combo box is filled. Adding its first item changes the current
    // index, and populate_live_tender_tree would then run before build_tree has made the model.
    connect(ui_.search, &QLineEdit::textChanged, this,
            &LiveTenderWindow::populate_live_tender_tree);
    connect(ui_.district, &QComboBox::currentIndexChanged, this,
            &LiveTenderWindow::populate_live_tender_tree);
    return box;
}

void LiveTenderWindow::build_tree() {
    model_ = new LiveTenderModel(this);
    ui_.tree = new QTreeView(this);
    ui_.tree->setAccessibleName(QStringLiteral("Live LSK tenders"));
    ui_.tree->setModel(model_);
    ui_.tree->setRootIsDecorated(false);
    ui_.tree->setItemsExpandable(false);
    // Lets the view work out its layout from one row's height instead of asking every row, which
    // matters for long lists. It holds only while all rows are equally high.
    ui_.tree->setUniformRowHeights(true);
    // selected_live_tender takes the first selected row and relies on there being no more than
    // one.
    ui_.tree->setSelectionMode(QAbstractItemView::SingleSelection);
    ui_.tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_.tree->setAllColumnsShowFocus(true);
    ui_.tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui_.tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui_.tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without tracking, Qt sends mouse moves only while a button is held, and the tooltip would
    // not follow a plain hover. The moves arrive at the viewport, so it needs the setting itself.
    ui_.tree->setMouseTracking(true);
    ui_.tree->viewport()->setMouseTracking(true);
    QHeaderView* header = ui_.tree->header();
    // fit_live_columns sets the width of the last column like the others; stretching would
    // override it.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(50);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Starting widths, in use until the first fit has run.
    for (std::size_t k = 0; k < LIVE_COLUMN_COUNT; ++k)
        header->resizeSection(static_cast<int>(k), LIVE_COLUMN_START_WIDTHS[k]);

    // Two filters for two sources: the tree reports its resizing, the viewport the mouse moves and
    // the mouse leaving.
    ui_.tree->installEventFilter(this);
    ui_.tree->viewport()->installEventFilter(this);
    // The row only has to be a real one; the page opened is the Collectorate's list whichever row
    // was clicked.
    connect(ui_.tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            monitor_->open_live_collectorate();
    });
    connect(ui_.tree, &QTreeView::customContextMenuRequested, this,
            &LiveTenderWindow::show_live_tender_copy_menu);
    for (const auto& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}) {
        auto* copy = new QShortcut(keys, ui_.tree);
        // Limits both key combinations to the tree, so Ctrl+C in the search field still copies the
        // text selected there.
        copy->setContext(Qt::WidgetWithChildrenShortcut);
        connect(copy, &QShortcut::activated, this, &LiveTenderWindow::copy_live_tender_id);
    }
}

QWidget* LiveTenderWindow::build_actions() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 6, 0, 0);
    // The Alt letters have to differ across the whole window, or the key only moves between the
    // buttons sharing it. The header uses R and M; this row uses O, I, W, S, P and E.
    ui_.open_tender = button(box, QStringLiteral("&Open Tender Details and Download Documents"));
    ui_.copy_id = button(box, QStringLiteral("Copy Tender &ID"));
    ui_.copy_row = button(box, QStringLiteral("Copy Ro&w"));
    ui_.save_pdf = button(box, QStringLiteral("&Save as PDF"));
    ui_.print = button(box, QStringLiteral("&Print"));
    ui_.export_csv = button(box, QStringLiteral("&Export to Excel"));
    for (QPushButton* b :
         {ui_.open_tender, ui_.copy_id, ui_.copy_row, ui_.save_pdf, ui_.print, ui_.export_csv})
        row->addWidget(b);
    auto* hint = new QLabel(
        QStringLiteral("Right-click a row to copy a single field. Use the tender detail page to "
                       "complete CAPTCHA and download RFP Documents, Tender Notice, Corrigendum "
                       "and ZIP/BOQ files directly from MP Tenders."),
        box);
    hint->setWordWrap(true);
    hint->setMaximumWidth(460);
    hint->setFont(ui_font(8));
    ovn::gui::set_label_style(hint, ovn::gui::BRAND_SUB);
    row->addSpacing(8);
    row->addWidget(hint, 1);

    // The selection is looked up at the click. With nothing selected a null pointer goes to the
    // monitor, which answers with a message.
    connect(ui_.open_tender, &QPushButton::clicked, this,
            [this] { monitor_->open_live_tender(selected_live_tender()); });
    connect(ui_.copy_id, &QPushButton::clicked, this, &LiveTenderWindow::copy_live_tender_id);
    connect(ui_.copy_row, &QPushButton::clicked, this, &LiveTenderWindow::copy_live_tender_row);
    connect(ui_.save_pdf, &QPushButton::clicked, this,
            [this] { monitor_->export_live_tenders_pdf(false); });
    // Printing is the PDF export with a flag, so it asks for a file name as well.
    connect(ui_.print, &QPushButton::clicked, this,
            [this] { monitor_->export_live_tenders_pdf(true); });
    connect(ui_.export_csv, &QPushButton::clicked, this,
            [this] { monitor_->export_live_tenders_csv(); });
    return box;
}

void LiveTenderWindow::update_status_lines() {
    ui_.status->setText(to_qstring(monitor_->state().first_line()));
    ui_.next->setText(to_qstring(monitor_->state().second_line()));
}

void LiveTenderWindow::populate_live_tender_tree() {
    // The tip belongs to a cell position, and after the refill another record may stand there.
    hide_live_tooltip();
    const LiveFilter filter{ovn::gui::to_utf8(ui_.search->text()),
                            ovn::gui::to_utf8(ui_.district->currentText())};
    // Holding the shared pointer keeps one index for both steps. `visible` contains positions in
    // exactly this index, so the two must reach the model together: with positions 0, 3 and 7,
    // table row 1 shows record 3.
    auto index = monitor_->state().shared_index();
    auto visible = index->visible(filter);
    model_->set_rows(std::move(index), std::move(visible), monitor_->now());
    schedule_live_column_fit();
}

std::vector<LiveTenderRecord> LiveTenderWindow::live_visible_records() const {
    return model_->records();
}

// Takes the selected row, or else the row with the keyboard focus, and gives null when neither is
// in the table. The pointer leads into the model's current index, so a caller that keeps it beyond
// the next refill must copy the record, as open_live_tender does.
const LiveTenderRecord* LiveTenderWindow::selected_live_tender() const {
    const auto selected = ui_.tree->selectionModel()->selectedRows();
    int row = selected.isEmpty() ? -1 : selected.front().row();
    if (row < 0 && ui_.tree->currentIndex().isValid())
        row = ui_.tree->currentIndex().row();
    // Also covers an empty table, where the row is still -1.
    if (row < 0 || row >= model_->rowCount())
        return nullptr;
    return &model_->record(row);
}

void LiveTenderWindow::select_row(int row) {
    const QModelIndex index = model_->index(row, 0);
    if (!index.isValid())
        return;
    // Sets the current row and the selection together, so both ways selected_live_tender looks for
    // a row agree.
    ui_.tree->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui_.tree->setFocus();
}

void LiveTenderWindow::set_clipboard(const std::string& text) {
    if (QClipboard* cb = QApplication::clipboard()) {
        cb->clear();
        cb->setText(to_qstring(text));
    }
}

void LiveTenderWindow::copy_live_tender_id() {
    const LiveTenderRecord* r = selected_live_tender();
    const std::string tid = r ? norm(r->tender_id) : std::string();
    // The ID counts as missing when it is blank or holds the VERIFY marker, so neither reaches the
    // clipboard.
    if (tid.empty() || tid == VERIFY) {
        monitor_->message(QMessageBox::Information,
                          QStringLiteral("Select a row with a valid Tender ID first."));
        return;
    }
    set_clipboard(tid);
    monitor_->note("Copied Tender ID: " + tid);
}

void LiveTenderWindow::copy_live_tender_field(std::string_view key, std::string_view label) {
    const LiveTenderRecord* r = selected_live_tender();
    std::string value;
    // Finds the field by its key and reads it through the member pointer in the table. With no row
    // selected, an unknown key or a blank field, `value` stays empty and the same message follows.
    for (const auto& f : LIVE_COPY_FIELDS) {
        if (r && f.key == key)
            value = norm(r->*f.field);
    }
    if (value.empty()) {
        monitor_->message(QMessageBox::Information,
                          QStringLiteral("Select a row with a %1 first.").arg(qs(label)));
        return;
    }
    set_clipboard(value);
    monitor_->note("Copied " + std::string(label) + ": " + value);
}

void LiveTenderWindow::copy_live_tender_row() {
    const LiveTenderRecord* r = selected_live_tender();
    if (r == nullptr) {
        monitor_->message(QMessageBox::Information, QStringLiteral("Select a row first."));
        return;
    }
    set_clipboard(live_copy_row_text(*r));
    monitor_->note(std::string(LIVE_COPY_ROW_DONE));
}

QMenu* LiveTenderWindow::live_tender_copy_menu(int row) {
    // The menu's actions copy from the selection, not from `row`, so the row has to be selected
    // before the menu is built. A row outside the table leaves the selection unchanged.
    select_row(row);
    const LiveTenderRecord* r = selected_live_tender();
    if (r == nullptr)
        return nullptr;
    auto* menu = new QMenu(this);
    // The menu is shown without waiting for it, so it has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Copy"));
    for (const auto& f : LIVE_COPY_FIELDS) {
        // The action below keeps these views, not copies of the text, so the entries of
        // LIVE_COPY_FIELDS must outlive the menu.
        const std::string_view key = f.key;
        const std::string_view label = f.label;
        menu->addAction(to_qstring(live_copy_menu_label(label, r->*f.field)), this,
                        [this, key, label] { copy_live_tender_field(key, label); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Copy Full Row (all fields)"), this,
                    &LiveTenderWindow::copy_live_tender_row);
    return menu;
}

void LiveTenderWindow::show_live_tender_copy_menu(const QPoint& pos) {
    const QModelIndex index = ui_.tree->indexAt(pos);
    if (!index.isValid())
        return;
    hide_live_tooltip();
    // popup returns at once. The position is relative to the viewport, as indexAt expects, and is
    // mapped to the screen from the same widget.
    if (QMenu* menu = live_tender_copy_menu(index.row()))
        menu->popup(ui_.tree->viewport()->mapToGlobal(pos));
}

void LiveTenderWindow::schedule_live_column_fit() {
    // Starting a running timer begins its wait again: requests at 0, 50 and 100 ms give a single
    // fit at 180 ms.
    fit_timer_->start();
}

// Works in three passes: the headings give each column its least width, a cheap estimate picks the
// likely widest cells, and only those are measured exactly. live_column_widths then turns the
// results and the room in the viewport into the final widths.
void LiveTenderWindow::fit_live_columns() {
    const QFontMetrics head(ui_.tree->header()->font());
    const QFontMetrics body(ui_.tree->font());
    std::vector<int> widest(LIVE_COLUMN_COUNT, 0);
    for (std::size_t k = 0; k < LIVE_COLUMN_COUNT; ++k)
        widest[k] = head.horizontalAdvance(qs(LIVE_COLUMN_HEADINGS[k]));

    // A list of thousands of rows is fitted without shaping every text:
    // each text's width is estimated from the advances of its characters
    // (each measured once), and only the widest few of every column are
    // measured as shaped text.
    std::array<int, 128> ascii{};
    // Only the printable characters are measured; control characters keep the width 0 from the
    // initialiser.
    for (char32_t c = 32; c < 127; ++c)
        ascii[c] = body.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    std::unordered_map<char32_t, int> other;
    // Adds up single advances and so ignores kerning and joined letters. That is good enough to
    // rank the cells of a column, but not to set its width.
    auto estimate = [&](std::string_view text) {
        int w = 0;
        for (std::size_t i = 0; i < text.size();) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b < 128) {
                w += ascii[b];
                ++i;
                continue;
            }
            // Other characters: decoded, measured once each.
            std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            // The first byte gives the length: 0xE0 means three bytes, and a stray continuation
            // byte counts as one. Cutting it to the bytes left keeps a sequence broken off at the
            // end within the text, and since at least one byte is left, the loop always moves on.
            len = std::min(len, text.size() - i);
            const std::u32string cps = utf8_to_u32(text.substr(i, len));
            // Bytes that decode to nothing are counted as the replacement character.
            const char32_t c = cps.empty() ? U'\uFFFD' : cps.front();
            auto it = other.find(c);
            if (it == other.end())
                it = other.emplace(c, body.horizontalAdvance(QString::fromUcs4(&c, 1))).first;
            w += it->second;
            i += len;
        }
        return w;
    };
    // More than one per column, because the estimate may rank a cell slightly wrong and the truly
    // widest text need not come first.
    constexpr std::size_t CANDIDATES = 6;
    using Candidate = std::pair<int, int>;  // estimated width, row
    // One heap per column with the smallest estimate at the front, so a new cell needs a single
    // comparison to be turned away.
    std::vector<std::vector<Candidate>> best(LIVE_COLUMN_COUNT);
    // Reused for every cell to spare allocations. A view made in it lasts only until the next
    // cell_view call, so the estimate is taken at once.
    std::string scratch;
    for (int r = 0; r < model_->rowCount(); ++r) {
        for (std::size_t k = 0; k < LIVE_COLUMN_COUNT; ++k) {
            auto& b = best[k];
            const Candidate c{estimate(model_->cell_view(r, static_cast<int>(k), scratch)), r};
            if (b.size() < CANDIDATES) {
                b.push_back(c);
                std::push_heap(b.begin(), b.end(), std::greater<>());
            } else if (c.first > b.front().first) {
                // Replaces the narrowest kept cell. With 50, 60, 70, 80, 90 and 100 kept, a cell
                // of 65 pushes out the 50 and the front becomes 60. A cell equal to the front is
                // not taken, so the earlier row stays.
                std::pop_heap(b.begin(), b.end(), std::greater<>());
                b.back() = c;
                std::push_heap(b.begin(), b.end(), std::greater<>());
            }
        }
    }
    for (std::size_t k = 0; k < LIVE_COLUMN_COUNT; ++k) {
        for (const auto& [est, r] : best[k]) {
            // The estimate has done its work here; the width comes from the text measured as a
            // whole.
            const QString text = to_qstring(model_->cell(r, static_cast<int>(k)));
            widest[k] = std::max(widest[k], body.horizontalAdvance(text));
        }
    }
    // Uses the viewport's width, which leaves out the frame and a visible vertical scroll bar.
    const auto widths = live_column_widths(widest, ui_.tree->viewport()->width());
    for (std::size_t k = 0; k < widths.size(); ++k)
        ui_.tree->header()->resizeSection(static_cast<int>(k), widths[k]);
}

QLabel* LiveTenderWindow::tooltip() const {
    // Null while the tip is hidden, even though the label is kept for reuse; live_tree_hover
    // relies on this to know whether a tip is showing.
    return tip_ != nullptr && tip_->isVisible() ? tip_ : nullptr;
}

void LiveTenderWindow::live_tree_hover(const QPoint& pos) {
    const QModelIndex index = ui_.tree->indexAt(pos);
    const int row = index.isValid() ? index.row() : -1;
    const int column = index.isValid() ? index.column() : -1;
    // Moves within the same cell leave the tip where it first appeared instead of hiding and
    // showing it again.
    if (row == tip_row_ && column == tip_column_ && tooltip() != nullptr)
        return;
    hide_live_tooltip();
    if (row < 0)
        return;
    const QString value = to_qstring(model_->cell(row, column));
    // A tip appears only for a text its column cuts off, allowing 16 pixels for the cell's
    // margins: a text of 100 pixels needs none in a column of 116, but gets one at 115.
    if (value.isEmpty() ||
        ui_.tree->fontMetrics().horizontalAdvance(value) + 16 <= ui_.tree->columnWidth(column))
        return;
    // Made at the first cut-off text and reused afterwards. It has no parent, so the destructor
    // deletes it.
    if (tip_ == nullptr) {
        tip_ =
            new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        tip_->setAccessibleName(QStringLiteral("Full cell text"));
        tip_->setTextFormat(Qt::PlainText);
        tip_->setWordWrap(true);
        tip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        tip_->setFont(ui_font(9));
        tip_->setStyleSheet(
            QStringLiteral("QLabel { background: #ffffe0; color: black; border: 1px solid black; "
                           "padding: 3px 6px; }"));
    }
    tip_->setText(value);
    // Wrapped at 420 pixels of text, plus the padding and the border.
    const int text_width = std::min(420, tip_->fontMetrics().horizontalAdvance(value) + 1);
    // The 14 is twice 6 pixels of padding and twice 1 of border: a text of 100 pixels gives 115,
    // and one of 1000 is held to 434 and wrapped. The width is fixed first, so that adjustSize can
    // find the height for it.
    tip_->setFixedWidth(text_width + 14);
    tip_->adjustSize();
    // The offset keeps the tip clear of the pointer. Directly under it, the tip would make the
    // mouse leave the viewport, which hides the tip again.
    tip_->move(ui_.tree->viewport()->mapToGlobal(pos) + QPoint(12, 16));
    tip_->show();
    // Recorded only once a tip is showing; for other cells both values stay at -1.
    tip_row_ = row;
    tip_column_ = column;
}

void LiveTenderWindow::hide_live_tooltip() {
    if (tip_ != nullptr)
        tip_->hide();
    tip_row_ = -1;
    tip_column_ = -1;
}

bool LiveTenderWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only the tree's own resizing counts. A scroll bar that comes or goes with new column widths
    // resizes just the viewport, and reacting to that would let one fit call for another.
    if (watched == ui_.tree && event->type() == QEvent::Resize) {
        schedule_live_column_fit();
    } else if (watched == ui_.tree->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            // The position is already in viewport coordinates, as live_tree_hover expects.
            live_tree_hover(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::Leave) {
            hide_live_tooltip();
        }
    }
    // The base class does not consume the event, so the tree still handles its own resizing and
    // mouse moves.
    return QWidget::eventFilter(watched, event);
}

void LiveTenderWindow::closeEvent(QCloseEvent* event) {
    // The tip is a window of its own and would otherwise stay on the screen after this one has
    // closed.
    hide_live_tooltip();
    // The window lives on until Qt deletes it, so both timers are stopped to keep them from
    // working for a closed window.
    fit_timer_->stop();
    retime_timer_->stop();
    // Makes the monitor forget this window now, so that its messages go to the main window and the
    // next opening builds a new one.
    emit closing();
    QWidget::closeEvent(event);
}

}  // namespace ovn::live::gui
