// The main window headless (Qt's offscreen platform): its texts, progress,
// wheel rules, tray actions, update notice, about box and worker delivery.
// Widgets are found as assistive technology finds them: by accessible name.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

#include "app/analysis/gui/document_source_box.h"
#include "app/analysis/gui/rfp_list_panel.h"
#include "app/assembly/gui/generation_options_box.h"
#include "app/common/build_settings.h"
#include "app/profiles/bidder_record.h"
#include "app/profiles/panel_rules.h"
#include "app/profiles/gui/profile_panel.h"
#include "app/profiles/gui/profile_row.h"
#include "app/shell/gui/about_box.h"
#include "app/shell/gui/app_window.h"
#include "app/shell/gui/application.h"
#include "app/shell/gui/brand_splash.h"
#include "app/shell/gui/link_label.h"
#include "app/shell/shell_settings.h"
#include "app/shell/support_info.h"
#include "app/shell/window_rules.h"
#include "loopback_server.h"
#include "tests/common/accessible.h"

namespace ovn::shell {

// Receives the addresses the window hands to the system.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Qt calls a URL handler by its method name through the meta-object system, so this must stay
    // invokable and keep the name "open" that SetUp registers.
    Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url.toString()); }
    // Addresses in the order they were opened. Tests clear the list before a click, so its size
    // shows what that click alone opened.
    std::vector<QString> opened;
};

namespace {

namespace fs = std::filesystem;

// The real pictures, in the "assets" folder beside the test source directory. Tests that need
// missing or damaged pictures pass a ScratchDir instead.
const fs::path REPO_ASSETS = fs::path(OVN_TEST_SOURCE_DIR).parent_path() / "assets";

// A temporary directory that exists as long as the object does. The process id in its name keeps
// test processes running side by side apart, but two objects with the same name in one process
// would share a directory, and the second would wipe the first.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name)
        : path_(fs::temp_directory_path() /
                ("ovn-shell-gui-" + name + "-" + std::to_string(::getpid()))) {
        // Leftovers of an earlier process that had the same id are removed, so each test starts
        // with an empty folder.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        // The overload with an error code does not throw on a failed deletion. A throw from a
        // destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

AppOptions options_with_assets(const fs::path& assets, const fs::path& data) {
    AppOptions o;
    o.folders.asset_dir = assets;
    o.folders.data_root = data;
    // Signatures go below the data folder, so deleting the scratch directory removes them as well.
    o.folders.sign_dir = data / "signatures";
    o.schedule_startup_jobs = false;
    return o;
}

// Every text a user can read on the window and its children.
std::set<QString> visible_texts(const QWidget* root) {
    // A set shows that a text is present but not how often. Hidden widgets are included, because
    // the window is built hidden and a visibility filter would find nothing.
    std::set<QString> texts;
    for (const auto* l : root->findChildren<QLabel*>())
        texts.insert(l->text());
    // "&&" shows as one "&" on a button, a single "&" marks its Alt-letter.
    for (const auto* b : root->findChildren<QAbstractButton*>()) {
        QString shown;
        const QString t = b->text();
        for (qsizetype i = 0; i < t.size(); ++i) {
            // The mark is skipped and the character after it is kept: "VIII && X" gives "VIII &
            // X", and "&Save" gives "Save". The length check keeps an "&" at the very end and
            // stops the index from running past the text.
            if (t[i] == QLatin1Char('&') && i + 1 < t.size())
                ++i;
            shown += t[i];
        }
        texts.insert(shown);
    }
    // Group titles are taken as they are stored, without the "&" handling used for buttons.
    for (const auto* g : root->findChildren<QGroupBox*>())
        texts.insert(g->title());
    return texts;
}

// Closes the next modal box (a message box) as soon as it opens.
void close_next_modal_box() {
    // Call this before the action that opens the box. A modal box blocks its caller in an event
    // loop of its own, and this timer still runs there. The timer has no parent and must delete
    // itself.
    auto* timer = new QTimer;
    // Shared ownership keeps the clock alive after this function has returned, since the timer's
    // handler still reads it.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
            // Deletion is deferred because the timer is still emitting the signal that runs this
            // handler.
            timer->deleteLater();
        } else if (started->elapsed() > 5000) {
            // Gives up after five seconds, so that a box that never came does not leave a timer
            // behind to close a box of a later test.
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// Delivers a full left click straight to the widget and returns once both events are handled. It
// serves labels, which have no click() of their own.
void click(QWidget* w) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The last button argument is the set of buttons still held down. After a release of the left
    // button that set is empty, unlike for the press above.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

using ovn::testing::accessible_label;
using ovn::testing::walk_accessible;

// The one widget of type T below `root` announced as `name`, or null when
// there is none (more than one is a failure).
template <class T>
T* named(const QWidget* root, const QString& name) {
    // Duplicates are reported as a failure, yet the first one is still returned so the test can go
    // on. A missing widget gives null without a failure, which lets callers probe for it or assert
    // that it is absent.
    const std::vector<T*> found = ovn::testing::widgets_announced_as<T>(root, name);
    if (found.size() > 1)
        ADD_FAILURE() << found.size() << " widgets named " << name.toStdString();
    return found.empty() ? nullptr : found.front();
}

// What the label after the control named `name` shows, in reading order.
QString label_after(const QWidget* root, const QString& name) {
    // Works in two steps: the walk remembers the parent and position of the named control, then
    // the siblings behind it are searched for the first label. Only siblings count, so a label
    // inside another container is not found.
    QAccessibleInterface* parent = nullptr;
    int index = -1;
    walk_accessible(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(root)),
                    [&](QAccessibleInterface* i) {
                        // Once index is set, later matches are ignored, so the first control in
                        // tree order wins. A match without a parent cannot have siblings and is
                        // passed over.
                        if (index < 0 && accessible_label(i) == name && i->parent()) {
                            parent = i->parent();
                            index = parent->indexOfChild(i);
                        }
                    });
    // Without a match parent stays null, the loop is skipped and the failure below is reported.
    // Siblings that are not labels, such as a button in between, are stepped over.
    for (int k = index + 1; parent != nullptr && k < parent->childCount(); ++k) {
        QAccessibleInterface* next = parent->child(k);
        if (qobject_cast<QLabel*>(next->object()))
            return next->text(QAccessible::Name);
    }
    ADD_FAILURE() << "no label after " << name.toStdString();
    return {};
}

// The input of a bidder field, named after its label.
QWidget* field_input(const QWidget* root, std::string_view label) {
    // The length is passed along because a string_view need not end in a null character.
    const QString name = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    // Drop-downs are tried first. named() stays silent when it finds nothing, so a plain text
    // field falls through to the line edit search, and a field with neither gives null.
    if (auto* combo = named<QComboBox>(root, name))
        return combo;
    return named<QLineEdit>(root, name);
}

// Accessible names used as anchors. The progress text is read with label_after(), once behind the
// progress bar and once behind the control called STATUS_BESIDE.
const QString PROGRESS_BAR = QStringLiteral("Background processing progress");
const QString STATUS_BESIDE = QStringLiteral("Review Documents");
const QString UPDATE_NOTICE = QStringLiteral("Update notice");

// The update notice, found by its description; a screen reader reads out
// what it shows.
ClickableLabel* update_notice(const QWidget* root) {
    const auto found = ovn::testing::widgets_described_as<ClickableLabel>(root, UPDATE_NOTICE);
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one. Callers can therefore get null, when no notice was found.
    EXPECT_EQ(found.size(), 1u);
    if (found.empty())
        return nullptr;
    EXPECT_EQ(ovn::testing::accessible_text(found.front()), found.front()->text());
    return found.front();
}

// GoogleTest builds a new fixture object for each test, so the data folder, the exit counter and
// the recorded addresses never carry over from one test to the next.
class ShellGui : public ::testing::Test {
protected:
    void SetUp() override {
        // From here on QDesktopServices::openUrl() for web addresses ends in urls_, and no browser
        // starts during the tests.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls_, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &urls_, "open");
    }
    void TearDown() override {
        // The handlers point at a member of this fixture, so they must be removed before it is
        // destroyed. TearDown runs before the destructor.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    std::unique_ptr<App> make_app(const fs::path& assets = REPO_ASSETS) {
        auto o = options_with_assets(assets, data_.path());
        // The request to end the event loop is only counted, so an exit can be tested without
        // stopping the test program. The lambda holds this, so the window must not outlive the
        // fixture. As a local of the test body it is gone first.
        o.end_event_loop = [this] { ++loop_ends_; };
        return std::make_unique<App>(o);
    }

    // Destroyed with the fixture, after the test's window, so the folder is still there while the
    // window shuts down.
    ScratchDir data_{"data"};
    int loop_ends_ = 0;
    UrlRecorder urls_;
};

TEST_F(ShellGui, WindowBuildsWithItsTexts) {
    auto app = make_app();
    EXPECT_EQ(app->windowTitle(), QStringLiteral("Orvane By OVN v") + QString(ORVANE_VERSION));
    EXPECT_FALSE(app->isVisible());  // built hidden

    const auto texts = visible_texts(app.get());
    // Written as the user sees them: visible_texts() has already resolved the "&" marks of the
    // buttons, hence the single "&" in the Annexure VIII & X entry.
    const char* expected[] = {
        "Orvane By OVN",
        "Download / Update Software from:  ",
        "About",
        "LIVE LSK TENDERS",
        "ALL TENDER LIST",
        "1. TENDER DOCUMENTS",
        "2. BIDDER DOCUMENTS",
        "Add Folder",
        "Add PDF File(s)",
        "Select Signature / Seal",
        "Clear",
        "No tender documents selected",
        "No bidder documents selected",
        "Saved Bidder Profile:",
        "Save Bidder Profile",
        "Backup All Profiles",
        "Restore Profiles",
        "Import Bidder Details",
        "Export Bidder Details",
        "Review Documents",
        "Ready",
        "Detected Tender RFPs - tick the LSK(s) to APPLY (maximum 3 in one district)",
        "Edit Selected RFP Details",
        "Upload EMD/Tender Fees Receipt",
        "Remove Receipt",
        "EDIT THE DETAILS IF REQUIRED",
        "Entity Registration Certificates + issue dates (detected/imported; software formats "
        "these into clean lines)",
        "Already signed SLA in this district?",
        "Existing awarded LSK name(s) - comma separated",
        "If No: Annexure-VIII will show Nil/None and table row NIL | NIL | NONE.",
        "Tip: Mouse wheel over any Bidder Details field scrolls this panel up/down.",
        "Generation Options",
        "Flatten final PDF to image (recommended)",
        "Add letterhead on Annexure VIII & X",
        "Annexure-I final page:",
        "2 Sign",
        "3 Sign (Recommended)",
        "GENERATE FINAL TECHNICAL BID",
        "Background Processing Status",
        "Bid Readiness Check",
        "Firm / Entity Name",  // the start-up type's label
        "Place",
    };
    for (const char* t : expected) {
        EXPECT_TRUE(texts.count(QString::fromUtf8(t))) << "missing: " << t;
    }
    const QString unicode[] = {
        QStringLiteral("Reliable \u2022 Secure \u2022 Perfect  |  "),
        QStringLiteral(
            "Tender-ready workflow | Payment \u2192 RFP Cover \u2192 Annexure I-X \u2192 "
            "NIT/Corrigendum \u2192 Other docs \u2192 Bidder docs. Signature/seal "
            "required on every final PDF page."),
        QStringLiteral("Bidder Profile & Details \u2014 Manual / Imported Text / Saved Profile"),
    };
    for (const auto& t : unicode)
        EXPECT_TRUE(texts.count(t)) << t.toStdString();

    // Help text with the button's name in double quotes, and the output note.
    bool help = false, note = false;
    for (const auto& t : texts) {
        // Both conditions must hold for the same text. The beginning in one label and the rest in
        // another would not set the flag.
        help = help || (t.startsWith("Click the Apply box to tick/untick.") &&
                        t.contains("click \"Upload EMD/Tender Fees Receipt\" (PDF or photo)"));
        note = note || (t.startsWith("Output: You will be asked where to save") &&
                        t.endsWith("automatically saved for reuse next time."));
    }
    EXPECT_TRUE(help);
    EXPECT_TRUE(note);

    auto* rfp_tree = named<QTreeWidget>(app.get(), "Detected tender RFPs");
    ASSERT_NE(rfp_tree, nullptr);
    const QStringList headings = {"Apply",        "District", "LSK Name",
                                  "RFP Ref. No.", "Date",     "EMD/Fees Receipt"};
    // Column widths in pixels, in the order of the headings above.
    const int widths[] = {58, 95, 175, 170, 80, 150};
    ASSERT_EQ(rfp_tree->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rfp_tree->headerItem()->text(i), headings[i]);
        EXPECT_EQ(rfp_tree->columnWidth(i), widths[i]);
    }
    EXPECT_EQ(rfp_tree->selectionMode(), QAbstractItemView::SingleSelection);

    EXPECT_EQ(named<QComboBox>(app.get(), "Saved Bidder Profile:")->itemText(0),
              QStringLiteral("New / Manual Entry"));
    // The start-up type is Proprietorship, whose rules name three of the fields.
    const profiles::TypeView proprietorship = profiles::type_view("Proprietorship");
    // Fields whose label depends on the bidder type. For these keys the type's own wording
    // replaces the general label when the inputs are looked up below.
    const std::map<std::string_view, std::string_view> type_labels = {
        {"firm_name", proprietorship.firm_label},
        {"proprietor_name", proprietorship.proprietor_label},
        {"address", proprietorship.address_label}};
    // Counts the fields whose input was found. The comparison with null adds 1 for each hit, so a
    // missing or misnamed input brings the total below 22.
    std::size_t field_inputs = 0;
    for (const auto& f : profiles::FIELDS) {
        const auto relabelled = type_labels.find(f.key);
        field_inputs += field_input(app.get(), relabelled == type_labels.end()
                                                   ? f.label
                                                   : relabelled->second) != nullptr;
    }
    EXPECT_EQ(field_inputs, 22u);
    auto* type = qobject_cast<QComboBox*>(field_input(app.get(), "Bidder Type / Constitution"));
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(type->isEditable());
    EXPECT_EQ(type->currentText(), QStringLiteral("Proprietorship"));
    EXPECT_EQ(type->count(), 6);
    auto* sla_yesno = named<QComboBox>(app.get(), "Already signed SLA in this district?");
    ASSERT_NE(sla_yesno, nullptr);
    EXPECT_EQ(sla_yesno->currentText(), QStringLiteral("No"));
    EXPECT_EQ(sla_yesno->count(), 2);

    // Highlighted buttons versus plain ones.
    for (const char* name :
         {"Add tender folder", "Add tender PDF files", "Add bidder folder", "Add bidder PDF files",
          "Select Signature / Seal", "Save Bidder Profile", "Upload EMD/Tender Fees Receipt"}) {
        auto* b = named<QPushButton>(app.get(), name);
        // ASSERT stops the test here, because the next line would dereference the null pointer.
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->property("ovnStyle").toString(), QStringLiteral("highlight"))
            << b->text().toStdString();
    }
    for (const char* name : {"Clear tender documents", "Clear bidder documents",
                             "Backup All Profiles", "Edit Selected RFP Details"}) {
        auto* b = named<QPushButton>(app.get(), name);
        ASSERT_NE(b, nullptr) << name;
        // A property that was never set reads as an invalid QVariant, whose text is empty. A plain
        // button therefore needs no marker of its own.
        EXPECT_TRUE(b->property("ovnStyle").toString().isEmpty()) << b->text().toStdString();
    }
    EXPECT_EQ(named<QPushButton>(app.get(), "GENERATE FINAL TECHNICAL BID")
                  ->property("ovnStyle")
                  .toString(),
              QStringLiteral("generate"));
    EXPECT_TRUE(update_notice(app.get())->text().isEmpty());
    EXPECT_NE(named<QLabel>(app.get(), "Logo"), nullptr);
    EXPECT_FALSE(app->windowIcon().isNull());
}

TEST_F(ShellGui, EveryControlHasItsOwnAccessibleName) {
    auto app = make_app();
    // How many controls carry each name. It is filled during the walk and judged afterwards, so a
    // clash is reported with its total.
    std::map<QString, int> names;
    walk_accessible(QAccessible::queryAccessibleInterface(app.get()), [&](QAccessibleInterface* i) {
        // An accessible object need not be a widget, in which case the cast gives null.
        // isVisibleTo() asks whether the widget would show if the window did, which works here
        // although the window is still hidden.
        auto* w = qobject_cast<QWidget*>(i->object());
        // A drop-down is one control with its edit field and its pop-up list.
        if (w == nullptr || qobject_cast<QComboBox*>(w->parentWidget()) ||
            w->window() != app.get() || !w->isVisibleTo(app.get()))
            return;
        // The kinds of widget that count as controls. Plain labels are left out, but a
        // ClickableLabel counts because it reacts to a click.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                             qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                             qobject_cast<QProgressBar*>(w) || qobject_cast<QScrollArea*>(w) ||
                             qobject_cast<ClickableLabel*>(w);
        if (!control)
            return;
        const QString name = accessible_label(i);
        EXPECT_FALSE(name.isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
        ++names[name];
    });
    // The walk reaches the header, the scrolled form and the right pane.
    for (const char* deep :
         {"Place", "Existing awarded LSK name(s) - comma separated",
          "Bid readiness check"}) {
        // Guards against an empty success: if the walk stopped early, the uniqueness check below
        // would pass simply because it saw few names.
        EXPECT_EQ(names.count(QString::fromUtf8(deep)), 1u) << deep;
    }
    for (const auto& [name, count] : names)
        EXPECT_EQ(count, 1) << name.toStdString();
}

TEST_F(ShellGui, PanelsReportTheirCommands) {
    auto app = make_app();
    using analysis::gui::DocumentSide;
    using analysis::gui::DocumentSourceBox;
    // Index 0 is the tender side and index 1 the bidder side, whatever order findChildren()
    // returns them in.
    analysis::gui::DocumentSourceBox* sides[2] = {nullptr, nullptr};
    for (auto* box : app->findChildren<DocumentSourceBox*>())
        sides[box->side() == DocumentSide::Tender ? 0 : 1] = box;
    auto* rfp_list = app->findChild<analysis::gui::RfpListPanel*>();
    auto* profile_row = app->findChild<profiles::gui::ProfileRow*>();
    // A missing panel would leave a null pointer in the table below and crash the spies, so the
    // test ends here instead.
    ASSERT_TRUE(sides[0] && sides[1] && rfp_list && profile_row);
    // The profile commands answer with dialogs: every one of them is cancelled here.
    profiles::gui::ProfileDialogs quiet;
    // An empty path is what Qt's own file dialogs return on Cancel. The replacements below answer
    // in the same spirit, so no profile command waits for a user.
    quiet.choose_directory = [](QWidget*, const QString&) { return QString(); };
    quiet.open_file = [](QWidget*, const QString&, const QString&) { return QString(); };
    quiet.save_file = [](QWidget*, const QString&, const QString&, const QString&,
                         const QString&) { return QString(); };
    quiet.message = [](QWidget*, QMessageBox::Icon, const QString&) {};
    quiet.ask_yes_no_cancel = [](QWidget*, const QString&) { return QMessageBox::Cancel; };
    quiet.choose_duplicate_policy = [](QWidget*) { return std::optional<profiles::DuplicatePolicy>(); };
    // Must happen before the first click, since the commands would otherwise use the panel's
    // existing dialogs.
    app->profile_panel()->set_dialogs(quiet);

    // One row per button: its accessible name, the panel that must report it and the signal
    // expected. QMetaMethod lets signals of different classes share one table and can be handed to
    // QSignalSpy directly.
    struct Case {
        const char* button;
        QObject* panel;
        QMetaMethod signal;
    };
    const Case cases[] = {
        {"Add tender folder", sides[0],
         QMetaMethod::fromSignal(&DocumentSourceBox::add_folder_requested)},
        {"Add tender PDF files", sides[0],
         QMetaMethod::fromSignal(&DocumentSourceBox::add_files_requested)},
        {"Clear tender documents", sides[0],
         QMetaMethod::fromSignal(&DocumentSourceBox::clear_requested)},
        {"Add bidder folder", sides[1],
         QMetaMethod::fromSignal(&DocumentSourceBox::add_folder_requested)},
        {"Add bidder PDF files", sides[1],
         QMetaMethod::fromSignal(&DocumentSourceBox::add_files_requested)},
        {"Select Signature / Seal", sides[1],
         QMetaMethod::fromSignal(&DocumentSourceBox::select_signature_requested)},
        {"Clear bidder documents", sides[1],
         QMetaMethod::fromSignal(&DocumentSourceBox::clear_requested)},
        {"Edit Selected RFP Details", rfp_list,
         QMetaMethod::fromSignal(&analysis::gui::RfpListPanel::edit_details_requested)},
        {"Upload EMD/Tender Fees Receipt", rfp_list,
         QMetaMethod::fromSignal(&analysis::gui::RfpListPanel::attach_receipt_requested)},
        {"Remove Receipt", rfp_list,
         QMetaMethod::fromSignal(&analysis::gui::RfpListPanel::remove_receipt_requested)},
        {"Save Bidder Profile", profile_row,
         QMetaMethod::fromSignal(&profiles::gui::ProfileRow::save_requested)},
        {"Backup All Profiles", profile_row,
         QMetaMethod::fromSignal(&profiles::gui::ProfileRow::backup_requested)},
        {"Restore Profiles", profile_row,
         QMetaMethod::fromSignal(&profiles::gui::ProfileRow::restore_requested)},
        {"Import Bidder Details", profile_row,
         QMetaMethod::fromSignal(&profiles::gui::ProfileRow::import_requested)},
        {"Export Bidder Details", profile_row,
         QMetaMethod::fromSignal(&profiles::gui::ProfileRow::export_requested)},
    };
    // The window answers most commands with a dialog; each is closed as it opens.
    QTimer close_dialogs;
    // A dialog run with exec() keeps click() from returning, but its nested event loop still
    // serves this timer, which then rejects the dialog. Without it the loop below would hang at
    // the first such button.
    QObject::connect(&close_dialogs, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    close_dialogs.start(10);
    // Each button raises its own command and no other of its panel.
    for (const auto& c : cases) {
        // Built anew for each button, so every count starts at zero and covers one click only.
        std::vector<std::pair<const Case*, std::unique_ptr<QSignalSpy>>> spies;
        for (const auto& other : cases) {
            // Watches all listed signals of the same panel, not just the expected one. This is
            // what exposes two buttons wired to the same command or crossed over.
            if (other.panel == c.panel)
                spies.emplace_back(&other, std::make_unique<QSignalSpy>(other.panel, other.signal));
        }
        named<QPushButton>(app.get(), c.button)->click();
        // A window opened without blocking is still there after click() returns. It is closed now
        // so that it does not block input for the next button.
        if (QWidget* opened = QApplication::activeModalWidget())
            opened->close();  // the import window
        for (const auto& [which, spy] : spies) {
            // Exactly one emission is expected from the button's own row and none from the others,
            // so a command raised twice fails too.
            EXPECT_EQ(spy->count(), which == &c ? 1 : 0)
                << c.button << " raised " << which->signal.name().toStdString();
        }
    }
}

TEST_F(ShellGui, ProgressClampsAndShowsTheTextTwice) {
    auto app = make_app();
    auto* progress = named<QProgressBar>(app.get(), PROGRESS_BAR);
    ASSERT_NE(progress, nullptr);
    // Input and the value the bar must show. Values outside 0 to 100 are clamped, and fractions
    // are cut off rather than rounded: 42.9 gives 42, not 43.
    const std::pair<double, int> cases[] = {{150, 100}, {-5, 0}, {42.9, 42}, {100, 100}};
    for (const auto& [in, want] : cases) {
        // Each round uses a different text, such as "step 42.9", so a label left over from the
        // previous round cannot pass.
        const QString text = QStringLiteral("step %1").arg(in);
        app->set_progress(in, text);
        EXPECT_EQ(progress->value(), want) << in;
        EXPECT_EQ(label_after(app.get(), PROGRESS_BAR), text);
        EXPECT_EQ(label_after(app.get(), STATUS_BESIDE), text);
    }
}

TEST_F(ShellGui, ProgressFromAWorkerArrivesOnTheGuiThread) {
    auto app = make_app();
    auto* progress = named<QProgressBar>(app.get(), PROGRESS_BAR);
    ASSERT_NE(progress, nullptr);
    std::thread worker([&] { app->progress_ts(57.5, "Reading tender files"); });
    // Joining first makes sure the update has been sent before it is checked, while this thread
    // has not yet processed any events.
    worker.join();
    EXPECT_NE(progress->value(), 57);  // queued, not applied yet
    QApplication::processEvents();
    // The fraction is cut off here as well: 57.5 shows as 57.
    EXPECT_EQ(progress->value(), 57);
    EXPECT_EQ(label_after(app.get(), STATUS_BESIDE), QStringLiteral("Reading tender files"));
}

TEST_F(ShellGui, SizeFollowsTheScreen) {
    auto app = make_app();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // The expected values come from the shared window rules: a size chosen from the full screen,
    // then fitted into the area left free by panels and docks. The test therefore checks that the
    // window applies the rules, not the arithmetic in them.
    const auto want = fit_window_to_area(
        responsive_window_geometry(screen->size().width(), screen->size().height()), area.x(),
        area.y(), area.width(), area.height());
    EXPECT_EQ(app->size(), QSize(want.width, want.height));
    EXPECT_EQ(app->pos(), QPoint(want.x, want.y));
    EXPECT_EQ(app->minimumSize(), QSize(want.min_width, want.min_height));
    EXPECT_TRUE(area.contains(app->geometry()));
}

TEST_F(ShellGui, WheelOverTheBidderTypeScrollsThePanelNotTheValue) {
    auto app = make_app();
    // Small enough that the form does not fit, so there is something to scroll. The ASSERT on the
    // bar's maximum checks that this still holds.
    app->resize(1040, 680);
    app->show();
    QApplication::processEvents();
    auto* type = qobject_cast<QComboBox*>(field_input(app.get(), "Bidder Type / Constitution"));
    auto* left_pane = named<QScrollArea>(app.get(), "Tender RFPs and bidder details");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(left_pane, nullptr);
    QScrollBar* bar = left_pane->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel must be taller than its view";
    // Starts in the middle, so the bar has room to move in both directions.
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();

    // A negative delta turns the wheel towards the user, which scrolls down and raises the bar's
    // value. 120 is one notch of an ordinary wheel. Two steps down and one up leave the bar below
    // its start, as checked after the loop.
    for (int delta : {-120, -120, 120}) {
        const int start = bar->value();
        const QPointF at(5, 5);
        QWheelEvent wheel(at, type->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(type, &wheel);
        // A QComboBox normally changes its selection on a wheel turn, which would silently alter
        // the bidder type while the user scrolls past.
        EXPECT_EQ(type->currentText(), QStringLiteral("Proprietorship"));
        if (delta < 0) {
            EXPECT_GT(bar->value(), start);
        } else {
            EXPECT_LT(bar->value(), start);
        }
    }
    EXPECT_GT(bar->value(), before);

    // The same over an entry of the form and over the panel's own background.
    const int start = bar->value();
    // Two notches up in one event, so the bar's value must fall. It goes straight to the PAN
    // field, so the screen position does not choose the receiver.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field_input(app.get(), "PAN"), &wheel);
    EXPECT_LT(bar->value(), start);
    const int mid = bar->value();
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, the child widget of a scroll area that lies under its content.
    QApplication::sendEvent(left_pane->viewport(), &down);
    EXPECT_GT(bar->value(), mid);
}

TEST_F(ShellGui, GenerationOptionsDefaultsAndChanges) {
    auto app = make_app();
    auto* flatten = named<QCheckBox>(app.get(), "Flatten final PDF to image (recommended)");
    auto* letterhead = named<QCheckBox>(app.get(), "Add letterhead on Annexure VIII & X");
    auto* signs_2 = named<QRadioButton>(app.get(), "2 Sign");
    auto* signs_3 = named<QRadioButton>(app.get(), "3 Sign (Recommended)");
    ASSERT_TRUE(flatten && letterhead && signs_2 && signs_3);
    // Held as a reference on purpose: the checks after the clicks read it again and expect the new
    // values without a second call.
    const auto& options = app->generation_options();
    EXPECT_FALSE(options.flatten_output);
    EXPECT_FALSE(options.annexure_letterhead);
    EXPECT_EQ(options.annex1_final_signs, 3);
    EXPECT_FALSE(flatten->isChecked());
    EXPECT_FALSE(letterhead->isChecked());
    EXPECT_TRUE(signs_3->isChecked());
    QSignalSpy changed(app.get(), &App::generation_options_changed);
    flatten->click();
    letterhead->click();
    // Choosing one radio button also unchecks the other. That counts as a single change, so three
    // clicks must give exactly three signals.
    signs_2->click();
    EXPECT_TRUE(options.flatten_output);
    EXPECT_TRUE(options.annexure_letterhead);
    EXPECT_EQ(options.annex1_final_signs, 2);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(ShellGui, MissingOrBrokenLogoLeavesNoGap) {
    // The names differ from each other and from the fixture's "data", since equal names would mean
    // the same directory.
    ScratchDir empty("no-assets");
    ScratchDir broken("broken-assets");
    for (const char* name : {"logo_header.png", "OVN_GLOBE.png", "OVN_GLOBE.ico"}) {
        // The files exist but cannot be decoded, which is a different path from a missing file.
        // The temporary stream closes the file at the end of the statement.
        std::ofstream(broken.path() / name) << "not a picture";
    }
    auto with_logo = make_app();
    // Horizontal position of the title relative to the window, or -1 when no label carries that
    // text. It means something only after the window has been shown and laid out.
    const auto title_x = [](const App& a) {
        for (auto* l : a.findChildren<QLabel*>()) {
            if (l->text() == QStringLiteral("Orvane By OVN")) {
                return l->mapTo(&a, QPoint(0, 0)).x();
            }
        }
        return -1;
    };
    with_logo->show();
    QApplication::processEvents();
    const int x_with_logo = title_x(*with_logo);
    // The logo's left edge in a normal window, the place the title has to take when there is no
    // logo.
    const int left_edge =
        named<QLabel>(with_logo.get(), "Logo")->mapTo(with_logo.get(), QPoint(0, 0)).x();

    // Three ways for the pictures to be unusable: an empty folder, files that are not images, and
    // a folder that does not exist.
    for (const fs::path& dir : {empty.path(), broken.path(), empty.path() / "missing"}) {
        auto app = make_app(dir);
        EXPECT_EQ(named<QLabel>(app.get(), "Logo"), nullptr);
        app->show();
        QApplication::processEvents();
        // The title moves to where the logo was: nothing is left in its place.
        EXPECT_EQ(title_x(*app), left_edge) << dir;
        EXPECT_LT(title_x(*app), x_with_logo);
        // The about box must open without its pictures too.
        auto* box = app->show_about();
        EXPECT_NE(box, nullptr);
        box->close();
        QApplication::processEvents();
    }
}

TEST_F(ShellGui, TrayActionsShowHideAndExit) {
    auto app = make_app();
    app->show();
    QApplication::processEvents();
    app->apply_tray_action("hide");
    EXPECT_FALSE(app->isVisible());
    // Starts "show" from a minimised window, so the action has to restore it as well as make it
    // visible.
    app->showMinimized();
    app->apply_tray_action("show");
    EXPECT_TRUE(app->isVisible());
    EXPECT_FALSE(app->isMinimized());

    // Without a tray (the offscreen desktop has none) a minimised window stays minimised.
    ASSERT_FALSE(app->tray_icon_present());
    app->showMinimized();
    QApplication::processEvents();
    // With no tray icon there would be nothing to bring a hidden window back with. Qt reports a
    // minimised window as visible, so isVisible() tells the two states apart.
    app->hide_if_minimized();
    EXPECT_TRUE(app->isVisible());

    // An action name that is not recognised must change nothing.
    app->apply_tray_action("unknown");
    EXPECT_TRUE(app->isVisible());
    app->apply_tray_action("exit");
    EXPECT_FALSE(app->isVisible());
    // The fixture's end_event_loop only counts, so the test goes on after the exit and can ask for
    // a second one.
    EXPECT_EQ(loop_ends_, 1);
    app->apply_tray_action("exit");  // a second exit is harmless
    EXPECT_EQ(loop_ends_, 1);
}

TEST_F(ShellGui, CloseButtonRunsTheExitWithTheLocalProfileBackup) {
    // A stored profile, so the exit has something to back up.
    fs::create_directories(data_.path());
    // Written before the window is created, so that the profile is there when the window starts.
    // The temporary stream has flushed and closed the file by the end of the statement.
    std::ofstream(data_.path() / "bidder_profiles.json")
        << R"({"ABCDE1234F": {"firm_name": "Shree Traders", "constitution": "Proprietorship"}})";
    auto app = make_app();
    app->show();
    QApplication::processEvents();
    // close() takes the same route as the window's close button. The checks follow without
    // processing events, so the exit and its backup must be complete when it returns.
    app->close();
    EXPECT_FALSE(app->isVisible());
    EXPECT_EQ(loop_ends_, 1);
    const fs::path backups = data_.path() / "AutoBackup";
    // ASSERT rather than EXPECT, because fs::is_empty() throws if the directory does not exist.
    ASSERT_TRUE(fs::is_directory(backups));
    EXPECT_FALSE(fs::is_empty(backups));
}

TEST_F(ShellGui, ProfilePanelLoadsIntoTheFormAndWritesTheStatusLine) {
    fs::create_directories(data_.path());
    std::ofstream(data_.path() / "bidder_profiles.json")
        << R"({"PAN:ABCDE1234F": {"firm_name": "Shree Traders", "constitution": "Society",)"
        << R"( "pan": "ABCDE1234F", "_title": "Shree Traders | Society | PAN: ABCDE1234F"}})";
    auto app = make_app();
    profiles::gui::ProfilePanel* panel = app->profile_panel();
    ASSERT_NE(panel, nullptr);
    QSignalSpy reset(panel, &profiles::gui::ProfilePanel::signature_selection_reset);
    auto* combo = named<QComboBox>(app.get(), "Saved Bidder Profile:");
    // The fixed "New / Manual Entry" at index 0 and the one stored profile at index 1.
    ASSERT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(). The test
    // therefore raises it itself, and the index is set first so that both agree.
    emit combo->activated(1);
    EXPECT_EQ(label_after(app.get(), STATUS_BESIDE),
              QStringLiteral("Loaded saved bidder: Shree Traders | Society | PAN: ABCDE1234F"));
    // The loaded type is Society, so the firm's name field is now announced by that type's label
    // instead of the one used for a Proprietorship.
    EXPECT_EQ(named<QLineEdit>(app.get(), "Society Name")->text(), QStringLiteral("Shree Traders"));
    EXPECT_EQ(panel->get_firm()["constitution"], "Society");
    EXPECT_EQ(panel->active_profile_key(), "PAN:ABCDE1234F");
    EXPECT_EQ(reset.count(), 1);
}

class UpdateNotice : public ShellGui {
protected:
    // A window whose update check asks the given address. The running version is fixed at 2.4.48,
    // so the results do not depend on the version being built, and the time-out can be shortened
    // for the test of a silent server.
    std::unique_ptr<App> app_for(const std::string& url, std::chrono::milliseconds timeout =
                                                             std::chrono::milliseconds(6000)) {
        auto o = options_with_assets(REPO_ASSETS, data_.path());
        o.update_check.version_file_url = url;
        o.update_check.running_version = "2.4.48";
        o.update_check.download_url = "https://dl.example.org/d/orvane";
        o.update_check.timeout = timeout;
        // These tests do not look at the exit, so the request is simply dropped.
        o.end_event_loop = [] {};
        return std::make_unique<App>(o);
    }
    static bool run_check(App& app, int wait_ms = 8000) {
        // Created before the check starts, so that no signal can be missed.
        QSignalSpy done(&app, &App::update_check_finished);
        app.start_update_check();
        // wait() runs an event loop, which lets the network reply arrive. It returns true only for
        // a signal emitted while it waits, so the check has to report its result asynchronously.
        EXPECT_TRUE(done.wait(wait_ms));
        // The signal's first argument is the result. If no signal came, the list is empty and the
        // function returns false, with the failure already recorded above.
        return !done.isEmpty() && done.first().first().toBool();
    }
};

TEST_F(UpdateNotice, NewerVersionShowsTheNoticeAndItsClickOpensThePage) {
    struct Case {
        const char* body;
        const char* text;
        const char* opens;
    };
    const Case cases[] = {
        {R"({"version":"2.5","url":"https://x.example.org/get"})", "\u2B06 Update available: v2.5",
         "https://x.example.org/get"},
        {R"({"version":"2.4.48.1","url":""})", "\u2B06 Update available: v2.4.48.1",
         "https://dl.example.org/d/orvane"},
    };
    for (const auto& c : cases) {
        test::LoopbackServer server(c.body);
        auto app = app_for(server.url());
        EXPECT_TRUE(run_check(*app));
        EXPECT_EQ(server.user_agent(), "Orvane/2.4.48");
        auto* notice = update_notice(app.get());
        EXPECT_EQ(notice->text(), QString::fromUtf8(c.text));
        // The recorder belongs to the fixture and lasts across the cases, so the address from the
        // previous one has to go.
        urls_.opened.clear();
        click(notice);
        ASSERT_EQ(urls_.opened.size(), 1u);
        EXPECT_EQ(urls_.opened[0], QString::fromUtf8(c.opens));
    }
}

TEST_F(UpdateNotice, ServerTextIsShownAsPlainText) {
    // Begins with 2.5 so that it still counts as newer, and uses only single quotes so that it
    // fits into the JSON string below without escaping.
    const QString version = QStringLiteral("2.5<b>new</b><img src='x.png'><a href='y'>z</a>");
    ASSERT_TRUE(Qt::mightBeRichText(version));  // would be read as markup otherwise
    test::LoopbackServer server(R"({"version":")" + version.toStdString() + R"(","url":""})");
    auto app = app_for(server.url());
    EXPECT_TRUE(run_check(*app));
    auto* notice = update_notice(app.get());
    EXPECT_EQ(notice->text(), QStringLiteral("\u2B06 Update available: v") + version);
    // A QLabel's default format guesses from the content and would render this text as markup, so
    // the format has to be set explicitly.
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
}

TEST_F(UpdateNotice, EqualBetaOrBrokenRepliesShowNothing) {
    // In order: the same version, a word instead of a number, a value of the wrong type, JSON cut
    // off before its closing brace, and bytes that are not valid UTF-8.
    const char* bodies[] = {R"({"version":"2.4.48"})", R"({"version":"beta"})",
                            R"({"version":true})", "{\"version\": \"9.9\"", "\xff\xfe"};
    for (const char* body : bodies) {
        test::LoopbackServer server(body);
        auto app = app_for(server.url());
        EXPECT_FALSE(run_check(*app)) << body;
        auto* notice = update_notice(app.get());
        EXPECT_TRUE(notice->text().isEmpty());
        urls_.opened.clear();
        // The empty label is still there and can receive a click, but must not open anything.
        click(notice);
        EXPECT_TRUE(urls_.opened.empty());
    }
}

TEST_F(UpdateNotice, SilentServerLeavesTheLabelEmptyAndTheWindowResponsive) {
    // The server stays silent past a short injected time-out.
    test::LoopbackServer server(R"({"version":"9.9"})", 200, std::chrono::milliseconds(4500));
    auto app = app_for(server.url(), std::chrono::milliseconds(1500));
    // Counts how often the GUI thread gets to its timers during the check. A check that blocked
    // this thread would leave the count near zero.
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
    heartbeat.start(25);
    QElapsedTimer t;
    t.start();
    // The wait of 4500 ms is well beyond the 1500 ms time-out, so the signal must come from the
    // time-out. The result is false although 9.9 would be newer, because no reply was read in
    // time.
    EXPECT_FALSE(run_check(*app, 4500));
    const auto elapsed = t.elapsed();
    // The lower bound lies 125 ms below the time-out, to allow for timers that fire slightly
    // early. The upper bound ends before the server would answer at 4500 ms, so the check cannot
    // have waited for it.
    EXPECT_GE(elapsed, 1375);
    EXPECT_LT(elapsed, 4000);
    // The GUI thread kept serving its timers the whole time.
    EXPECT_GE(ticks, static_cast<int>(elapsed / 25) - 10);
    EXPECT_TRUE(update_notice(app.get())->text().isEmpty());
}

TEST_F(ShellGui, AboutBoxCopiesTheSupportText) {
    auto app = make_app();
    app->show();
    EXPECT_EQ(app->copy_support_info_text(), QString::fromStdString(support_info_text()));
    AboutBox* box = app->show_about();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Orvane By OVN"));
    const auto texts = visible_texts(box);
    for (const char* t : {"Mobile / WhatsApp: ", "Email: ", "Website: ", "All Tender List: ",
                          "Download Latest Version: ", "Copy Support Info", "Close",
                          "Designed for professional preparation of Lok Seva Kendra Technical "
                          "Bid Documents."}) {
        EXPECT_TRUE(texts.count(QString::fromUtf8(t))) << t;
    }
    EXPECT_TRUE(texts.count(QStringLiteral("Version %1  |  Build: %2")
                                .arg(QString(ORVANE_VERSION), QString(ORVANE_BUILD_STAMP))));

    // Its links open the contact addresses.
    urls_.opened.clear();
    // The link is found by its text. If no label or more than one carries it, the count of opened
    // addresses below is not 1 and the test stops.
    for (auto* l : box->findChildren<ClickableLabel*>()) {
        if (l->text() == QString::fromUtf8(OVN_DOWNLOAD_LABEL.data()))
            click(l);
    }
    ASSERT_EQ(urls_.opened.size(), 1u);
    EXPECT_EQ(urls_.opened[0], QString::fromUtf8(OVN_DOWNLOAD_URL.data()));

    // Puts a different text on the clipboard first, so the comparison at the end proves that the
    // button did the copying.
    QApplication::clipboard()->setText("something else");
    // Has to be set up before the click, which may not return until the message box it opens has
    // been closed.
    close_next_modal_box();
    box->copy_button()->click();
    box->close_button()->click();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(support_info_text()));
}

TEST_F(ShellGui, AboutBoxIsCentredOnTheWindow) {
    auto app = make_app();
    // Moved away from the corner, so a box centred on the screen or left at the origin would not
    // match by chance.
    app->move(100, 80);
    app->show();
    QApplication::processEvents();
    AboutBox* box = app->show_about();
    QApplication::processEvents();
    const QRect m = app->frameGeometry();
    const QSize s = box->sizeHint();
    // Half the difference in size is added to the window's corner, frame included. With a window
    // at x 100 that is 1000 wide and a box 400 wide, the box goes to 100 + 300 = 400. max() keeps
    // the box from starting off the left or top edge when it is larger than the window.
    EXPECT_EQ(box->pos(), QPoint(std::max(0, m.x() + (m.width() - s.width()) / 2),
                                 std::max(0, m.y() + (m.height() - s.height()) / 2)));
    box->close();
}

TEST_F(ShellGui, LinksOpenTheirAddresses) {
    auto app = make_app();
    QWidget parent;
    auto* site = make_website_link(&parent);
    EXPECT_EQ(site->text(), QString::fromUtf8(OVN_WEBSITE_LABEL.data()));
    EXPECT_EQ(site->cursor().shape(), Qt::PointingHandCursor);
    // Checks the general link with an address of its own, next to the ready-made website link.
    auto* other = make_link_label(&parent, "portal", "https://portal.example.org/x");
    urls_.opened.clear();
    click(site);
    click(other);
    // Both clicks come before the check, so it also shows that each label opens its own address,
    // in the order clicked.
    ASSERT_EQ(urls_.opened.size(), 2u);
    EXPECT_EQ(urls_.opened[0], QString::fromUtf8(OVN_WEBSITE_URL.data()));
    EXPECT_EQ(urls_.opened[1], QStringLiteral("https://portal.example.org/x"));
    urls_.opened.clear();
    named<QPushButton>(app.get(), "ALL TENDER LIST")->click();
    ASSERT_EQ(urls_.opened.size(), 1u);
    EXPECT_EQ(urls_.opened[0], QString::fromUtf8(OVN_TENDER_MONITOR_URL.data()));
}

TEST_F(ShellGui, SplashShowsFirstThenTheWindowAfter900Ms) {
    auto app = make_app();
    app->show_brand_splash();
    // Collects the splash windows now on screen. It is called once after the splash is shown and
    // again at the end to confirm that it has gone.
    const auto splashes = [] {
        std::vector<BrandSplash*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* s = qobject_cast<BrandSplash*>(w); s != nullptr && s->isVisible()) {
                found.push_back(s);
            }
        }
        return found;
    };
    const auto shown = splashes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(app->isVisible());
    const QRect g = shown[0]->geometry();
    EXPECT_GE(g.width(), 380);
    EXPECT_GE(g.height(), 190);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the full screen rather than the free area. max() keeps a splash larger than the
    // screen from starting off its edge.
    EXPECT_EQ(g.x(), std::max(0, (screen.width() - g.width()) / 2));
    EXPECT_EQ(g.y(), std::max(0, (screen.height() - g.height()) / 2));
    const auto texts = visible_texts(shown[0]);
    EXPECT_TRUE(texts.count(QStringLiteral("Orvane By OVN v") + QString(ORVANE_VERSION)));
    EXPECT_TRUE(texts.count(QStringLiteral("Reliable \u2022 Secure \u2022 Perfect")));

    QElapsedTimer t;
    t.start();
    // The events must be processed for the splash's timer to fire, so the loop does that instead
    // of sleeping. The limit of five seconds turns a window that never appears into a failure
    // rather than a hang.
    while (!app->isVisible() && t.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(app->isVisible());
    // Slightly below 900, because the clock starts only after the splash has been shown and timers
    // may fire a little early.
    EXPECT_GE(t.elapsed(), 850);
    // processEvents() does not carry out deleteLater() requests made at this level, so they are
    // delivered explicitly before looking for leftover splashes.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splashes().empty());
}

TEST_F(ShellGui, AFailingEventHandlerIsAbandonedAndTheWindowStays) {
    auto app = make_app();
    app->show();
    bool after = false;
    app->gui_poster().post([] { throw std::runtime_error("queued handler failed"); });
    // Posted behind the failing handler. It can run only if the exception is caught before it
    // leaves the event processing, so the flag proves that the queue went on.
    app->gui_poster().post([&after] { after = true; });
    QApplication::processEvents();
    EXPECT_TRUE(after);
    EXPECT_TRUE(app->isVisible());
}

}  // namespace
}  // namespace ovn::shell

int main(int argc, char** argv) {
    // The platform is chosen when the application object is created, so it must be set before
    // that. A value already present in the environment is kept, which allows a run on a real
    // desktop.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need an application object, and it has to outlive every test, so it is created once
    // here instead of in the fixture.
    ovn::shell::OrvaneApplication app(argc, argv);
    // The tests close and hide windows all the time. Without this, closing the last one would ask
    // the application to quit and could cut short a later wait for a signal.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "shell_gui_test.moc"
