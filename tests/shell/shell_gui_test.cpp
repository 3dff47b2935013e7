// The main window headless (Qt's offscreen platform): its texts, progress,
// wheel rules, tray actions, update notice, about box and worker delivery.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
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

#include "app/shell/gui/about_box.h"
#include "app/shell/gui/app_window.h"
#include "app/shell/gui/application.h"
#include "app/shell/gui/brand_splash.h"
#include "app/shell/gui/gui_thread.h"
#include "app/shell/gui/link_label.h"
#include "app/shell/shell_settings.h"
#include "app/shell/support_info.h"
#include "app/shell/window_rules.h"
#include "loopback_server.h"

namespace ovn::shell {

// Receives the addresses the window hands to the system.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url.toString()); }
    std::vector<QString> opened;
};

namespace {

namespace fs = std::filesystem;

const fs::path REPO_ASSETS = fs::path(OVN_TEST_SOURCE_DIR).parent_path() / "assets";

class ScratchDir {
public:
    explicit ScratchDir(const std::string& name)
        : path_(fs::temp_directory_path() /
                ("ovn-shell-gui-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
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
    o.folders.sign_dir = data / "signatures";
    o.schedule_startup_jobs = false;
    return o;
}

// Every text a user can read on the window and its children.
std::set<QString> visible_texts(const QWidget* root) {
    std::set<QString> texts;
    for (const auto* l : root->findChildren<QLabel*>())
        texts.insert(l->text());
    // "&&" shows as one "&" on a button.
    for (const auto* b : root->findChildren<QAbstractButton*>()) {
        texts.insert(QString(b->text()).replace(QStringLiteral("&&"), QStringLiteral("&")));
    }
    for (const auto* g : root->findChildren<QGroupBox*>())
        texts.insert(g->title());
    return texts;
}

// Closes the next modal box (a message box) as soon as it opens.
void close_next_modal_box() {
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
            timer->deleteLater();
        } else if (started->elapsed() > 5000) {
            timer->deleteLater();
        }
    });
    timer->start(20);
}

void click(QWidget* w) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

class ShellGui : public ::testing::Test {
protected:
    void SetUp() override {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls_, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &urls_, "open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    std::unique_ptr<App> make_app(const fs::path& assets = REPO_ASSETS) {
        auto o = options_with_assets(assets, data_.path());
        o.end_event_loop = [this] { ++loop_ends_; };
        return std::make_unique<App>(o);
    }

    ScratchDir data_{"data"};
    int loop_ends_ = 0;
    UrlRecorder urls_;
};

TEST_F(ShellGui, WindowBuildsWithItsTexts) {
    auto app = make_app();
    EXPECT_EQ(app->windowTitle(), QStringLiteral("Orvane By OVN v") + QString(ORVANE_VERSION));
    EXPECT_FALSE(app->isVisible());  // built hidden

    const auto texts = visible_texts(app.get());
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
        "Bidder / Entity Name",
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
        help = help || (t.startsWith("Click the Apply box to tick/untick.") &&
                        t.contains("click \"Upload EMD/Tender Fees Receipt\" (PDF or photo)"));
        note = note || (t.startsWith("Output: You will be asked where to save") &&
                        t.endsWith("automatically saved for reuse next time."));
    }
    EXPECT_TRUE(help);
    EXPECT_TRUE(note);

    const auto& ui = app->ui();
    ASSERT_NE(ui.rfp_tree, nullptr);
    const QStringList headings = {"Apply",        "District", "LSK Name",
                                  "RFP Ref. No.", "Date",     "EMD/Fees Receipt"};
    const int widths[] = {58, 95, 175, 170, 80, 150};
    ASSERT_EQ(ui.rfp_tree->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ui.rfp_tree->headerItem()->text(i), headings[i]);
        EXPECT_EQ(ui.rfp_tree->columnWidth(i), widths[i]);
    }
    EXPECT_EQ(ui.rfp_tree->selectionMode(), QAbstractItemView::SingleSelection);

    EXPECT_EQ(ui.profile_combo->itemText(0), QStringLiteral("New / Manual Entry"));
    EXPECT_EQ(ui.field_widgets.size(), 22u);
    auto* type = qobject_cast<QComboBox*>(ui.field_widgets.at("constitution"));
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(type->isEditable());
    EXPECT_EQ(type->currentText(), QStringLiteral("Proprietorship"));
    EXPECT_EQ(type->count(), 6);
    EXPECT_EQ(ui.sla_yesno->currentText(), QStringLiteral("No"));
    EXPECT_EQ(ui.sla_yesno->count(), 2);

    // Highlighted buttons versus plain ones.
    for (QPushButton* b :
         {ui.tender_add_folder, ui.tender_add_files, ui.bidder_add_folder, ui.bidder_add_files,
          ui.select_signature, ui.save_profile, ui.upload_receipt}) {
        EXPECT_EQ(b->property("ovnStyle").toString(), QStringLiteral("highlight"))
            << b->text().toStdString();
    }
    for (QPushButton* b : {ui.tender_clear, ui.bidder_clear, ui.backup_profiles, ui.edit_rfp}) {
        EXPECT_TRUE(b->property("ovnStyle").toString().isEmpty()) << b->text().toStdString();
    }
    EXPECT_EQ(ui.generate->property("ovnStyle").toString(), QStringLiteral("generate"));
    EXPECT_TRUE(ui.update_label->text().isEmpty());
    EXPECT_NE(ui.logo, nullptr);
    EXPECT_FALSE(app->windowIcon().isNull());
}

TEST_F(ShellGui, ProgressClampsAndShowsTheTextTwice) {
    auto app = make_app();
    const auto& ui = app->ui();
    const std::pair<double, int> cases[] = {{150, 100}, {-5, 0}, {42.9, 42}, {100, 100}};
    for (const auto& [in, want] : cases) {
        const QString text = QStringLiteral("step %1").arg(in);
        app->set_progress(in, text);
        EXPECT_EQ(ui.progress->value(), want) << in;
        EXPECT_EQ(ui.progress_text->text(), text);
        EXPECT_EQ(ui.status->text(), text);
    }
}

TEST_F(ShellGui, ProgressFromAWorkerArrivesOnTheGuiThread) {
    auto app = make_app();
    std::thread worker([&] { app->_progress_ts(57.5, "Reading tender files"); });
    worker.join();
    EXPECT_NE(app->ui().progress->value(), 57);  // queued, not applied yet
    QApplication::processEvents();
    EXPECT_EQ(app->ui().progress->value(), 57);
    EXPECT_EQ(app->ui().status->text(), QStringLiteral("Reading tender files"));
}

TEST_F(ShellGui, WorkerFinishRunsOnTheGuiThreadAndIsDroppedAfterItsOwner) {
    auto owner = std::make_unique<QObject>();
    GuiPoster poster(owner.get());
    const auto gui_thread = std::this_thread::get_id();
    std::atomic<bool> worked_off_gui{false};
    std::thread::id finished_on;
    int result = 0;
    bool done = false;
    run_on_worker(
        poster,
        [&] {
            worked_off_gui = std::this_thread::get_id() != gui_thread;
            return 21;
        },
        [&](int r) {
            finished_on = std::this_thread::get_id();
            result = r * 2;
            done = true;
        });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(worked_off_gui);
    EXPECT_EQ(finished_on, gui_thread);
    EXPECT_EQ(result, 42);

    std::string failure;
    run_on_worker(
        poster, []() -> int { throw std::runtime_error("could not read"); }, [](int) {},
        [&](std::string msg) { failure = msg; });
    t.restart();
    while (failure.empty() && t.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(failure, "could not read");

    // Once the owner is gone, deliveries are dropped instead of reaching it.
    bool late = false;
    owner.reset();
    std::thread([&poster, &late] { poster.post([&late] { late = true; }); }).join();
    QApplication::processEvents();
    EXPECT_FALSE(late);
}

TEST_F(ShellGui, SizeFollowsTheScreen) {
    auto app = make_app();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const auto want = responsive_window_geometry(screen.width(), screen.height());
    EXPECT_EQ(app->size(), QSize(want.width, want.height));
    EXPECT_EQ(app->pos(), QPoint(want.x, want.y));
    EXPECT_EQ(app->minimumSize(), QSize(960, 620));
}

TEST_F(ShellGui, WheelOverTheBidderTypeScrollsThePanelNotTheValue) {
    auto app = make_app();
    app->resize(1040, 680);
    app->show();
    QApplication::processEvents();
    const auto& ui = app->ui();
    auto* type = qobject_cast<QComboBox*>(ui.field_widgets.at("constitution"));
    QScrollBar* bar = ui.left_canvas->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel must be taller than its view";
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();

    for (int delta : {-120, -120, 120}) {
        const int start = bar->value();
        const QPointF at(5, 5);
        QWheelEvent wheel(at, type->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(type, &wheel);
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
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ui.field_widgets.at("pan"), &wheel);
    EXPECT_LT(bar->value(), start);
    const int mid = bar->value();
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ui.left_canvas->viewport(), &down);
    EXPECT_GT(bar->value(), mid);
}

TEST_F(ShellGui, GenerationOptionsDefaultsAndChanges) {
    auto app = make_app();
    const auto& ui = app->ui();
    EXPECT_FALSE(app->flatten_output);
    EXPECT_FALSE(app->annexure_letterhead);
    EXPECT_EQ(app->annex1_final_signs, 3);
    EXPECT_FALSE(ui.flatten->isChecked());
    EXPECT_FALSE(ui.letterhead->isChecked());
    EXPECT_TRUE(ui.signs_3->isChecked());
    QSignalSpy changed(app.get(), &App::generation_options_changed);
    ui.flatten->click();
    ui.letterhead->click();
    ui.signs_2->click();
    EXPECT_TRUE(app->flatten_output);
    EXPECT_TRUE(app->annexure_letterhead);
    EXPECT_EQ(app->annex1_final_signs, 2);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(ShellGui, MissingOrBrokenLogoLeavesNoGap) {
    ScratchDir empty("no-assets");
    ScratchDir broken("broken-assets");
    for (const char* name : {"logo_header.png", "OVN_GLOBE.png", "OVN_GLOBE.ico"}) {
        std::ofstream(broken.path() / name) << "not a picture";
    }
    auto with_logo = make_app();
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
    const int left_edge = with_logo->ui().logo->mapTo(with_logo.get(), QPoint(0, 0)).x();

    for (const fs::path& dir : {empty.path(), broken.path(), empty.path() / "missing"}) {
        auto app = make_app(dir);
        EXPECT_EQ(app->ui().logo, nullptr);
        app->show();
        QApplication::processEvents();
        // The title moves to where the logo was: nothing is left in its place.
        EXPECT_EQ(title_x(*app), left_edge) << dir;
        EXPECT_LT(title_x(*app), x_with_logo);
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
    app->_apply_tray_action("hide");
    EXPECT_FALSE(app->isVisible());
    app->showMinimized();
    app->_apply_tray_action("show");
    EXPECT_TRUE(app->isVisible());
    EXPECT_FALSE(app->isMinimized());

    // Without a tray (the offscreen desktop has none) a minimised window stays minimised.
    ASSERT_FALSE(app->tray_icon_present());
    app->showMinimized();
    QApplication::processEvents();
    app->_hide_if_minimized();
    EXPECT_TRUE(app->isVisible());

    app->_apply_tray_action("unknown");
    EXPECT_TRUE(app->isVisible());
    app->_apply_tray_action("exit");
    EXPECT_FALSE(app->isVisible());
    EXPECT_EQ(loop_ends_, 1);
    app->_apply_tray_action("exit");  // a second exit is harmless
    EXPECT_EQ(loop_ends_, 1);
}

TEST_F(ShellGui, CloseButtonRunsTheExitWithTheLocalProfileBackup) {
    // A stored profile, so the exit has something to back up.
    fs::create_directories(data_.path());
    std::ofstream(data_.path() / "bidder_profiles.json")
        << R"({"ABCDE1234F": {"firm_name": "Shree Traders", "constitution": "Proprietorship"}})";
    auto app = make_app();
    app->show();
    QApplication::processEvents();
    app->close();
    EXPECT_FALSE(app->isVisible());
    EXPECT_EQ(loop_ends_, 1);
    const fs::path backups = data_.path() / "AutoBackup";
    ASSERT_TRUE(fs::is_directory(backups));
    EXPECT_FALSE(fs::is_empty(backups));
}

class UpdateNotice : public ShellGui {
protected:
    std::unique_ptr<App> app_for(const std::string& url, std::chrono::milliseconds timeout =
                                                             std::chrono::milliseconds(6000)) {
        auto o = options_with_assets(REPO_ASSETS, data_.path());
        o.update_check.version_file_url = url;
        o.update_check.running_version = "2.4.48";
        o.update_check.download_url = "https://dl.example.org/d/orvane";
        o.update_check.timeout = timeout;
        o.end_event_loop = [] {};
        return std::make_unique<App>(o);
    }
    static bool run_check(App& app, int wait_ms = 8000) {
        QSignalSpy done(&app, &App::update_check_finished);
        app._start_update_check();
        EXPECT_TRUE(done.wait(wait_ms));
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
        EXPECT_EQ(app->ui().update_label->text(), QString::fromUtf8(c.text));
        urls_.opened.clear();
        click(app->ui().update_label);
        ASSERT_EQ(urls_.opened.size(), 1u);
        EXPECT_EQ(urls_.opened[0], QString::fromUtf8(c.opens));
    }
}

TEST_F(UpdateNotice, ServerTextIsShownAsPlainText) {
    const QString version = QStringLiteral("2.5<b>new</b><img src='x.png'><a href='y'>z</a>");
    ASSERT_TRUE(Qt::mightBeRichText(version));  // would be read as markup otherwise
    test::LoopbackServer server(R"({"version":")" + version.toStdString() + R"(","url":""})");
    auto app = app_for(server.url());
    EXPECT_TRUE(run_check(*app));
    EXPECT_EQ(app->ui().update_label->text(), QStringLiteral("\u2B06 Update available: v") + version);
    EXPECT_EQ(app->ui().update_label->textFormat(), Qt::PlainText);
}

TEST_F(UpdateNotice, EqualBetaOrBrokenRepliesShowNothing) {
    const char* bodies[] = {R"({"version":"2.4.48"})", R"({"version":"beta"})",
                            R"({"version":true})", "{\"version\": \"9.9\"", "\xff\xfe"};
    for (const char* body : bodies) {
        test::LoopbackServer server(body);
        auto app = app_for(server.url());
        EXPECT_FALSE(run_check(*app)) << body;
        EXPECT_TRUE(app->ui().update_label->text().isEmpty());
        urls_.opened.clear();
        click(app->ui().update_label);
        EXPECT_TRUE(urls_.opened.empty());
    }
}

TEST_F(UpdateNotice, SilentServerLeavesTheLabelEmptyAndTheWindowResponsive) {
    test::LoopbackServer server(R"({"version":"9.9"})", 200, std::chrono::milliseconds(9000));
    auto app = app_for(server.url());
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
    heartbeat.start(100);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(run_check(*app, 9000));
    const auto elapsed = t.elapsed();
    EXPECT_GE(elapsed, 5500);
    EXPECT_LT(elapsed, 8500);
    // The GUI thread kept serving its timers the whole time.
    EXPECT_GE(ticks, static_cast<int>(elapsed / 100) - 10);
    EXPECT_TRUE(app->ui().update_label->text().isEmpty());
}

TEST_F(ShellGui, AboutBoxCopiesTheSupportText) {
    auto app = make_app();
    app->show();
    EXPECT_EQ(app->_copy_support_info_text(), QString::fromStdString(support_info_text()));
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
    for (auto* l : box->findChildren<ClickableLabel*>()) {
        if (l->text() == QString::fromUtf8(OVN_DOWNLOAD_LABEL.data()))
            click(l);
    }
    ASSERT_EQ(urls_.opened.size(), 1u);
    EXPECT_EQ(urls_.opened[0], QString::fromUtf8(OVN_DOWNLOAD_URL.data()));

    QApplication::clipboard()->setText("something else");
    close_next_modal_box();
    box->copy_button()->click();
    box->close_button()->click();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(support_info_text()));
}

TEST_F(ShellGui, AboutBoxIsCentredOnTheWindow) {
    auto app = make_app();
    app->move(100, 80);
    app->show();
    QApplication::processEvents();
    AboutBox* box = app->show_about();
    QApplication::processEvents();
    const QRect m = app->frameGeometry();
    const QSize s = box->sizeHint();
    EXPECT_EQ(box->pos(), QPoint(std::max(0, m.x() + (m.width() - s.width()) / 2),
                                 std::max(0, m.y() + (m.height() - s.height()) / 2)));
    box->close();
}

TEST_F(ShellGui, LinksOpenTheirAddresses) {
    auto app = make_app();
    QWidget parent;
    auto* site = app->_make_website_link(&parent);
    EXPECT_EQ(site->text(), QString::fromUtf8(OVN_WEBSITE_LABEL.data()));
    EXPECT_EQ(site->cursor().shape(), Qt::PointingHandCursor);
    auto* other = app->_make_link_label(&parent, "portal", "https://portal.example.org/x");
    urls_.opened.clear();
    click(site);
    click(other);
    ASSERT_EQ(urls_.opened.size(), 2u);
    EXPECT_EQ(urls_.opened[0], QString::fromUtf8(OVN_WEBSITE_URL.data()));
    EXPECT_EQ(urls_.opened[1], QStringLiteral("https://portal.example.org/x"));
    urls_.opened.clear();
    app->ui().all_tender_list->click();
    ASSERT_EQ(urls_.opened.size(), 1u);
    EXPECT_EQ(urls_.opened[0], QString::fromUtf8(OVN_TENDER_MONITOR_URL.data()));
}

TEST_F(ShellGui, SplashShowsFirstThenTheWindowAfter900Ms) {
    auto app = make_app();
    app->_show_brand_splash();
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
    EXPECT_EQ(g.x(), std::max(0, (screen.width() - g.width()) / 2));
    EXPECT_EQ(g.y(), std::max(0, (screen.height() - g.height()) / 2));
    const auto texts = visible_texts(shown[0]);
    EXPECT_TRUE(texts.count(QStringLiteral("Orvane By OVN v") + QString(ORVANE_VERSION)));
    EXPECT_TRUE(texts.count(QStringLiteral("Reliable \u2022 Secure \u2022 Perfect")));

    QElapsedTimer t;
    t.start();
    while (!app->isVisible() && t.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(app->isVisible());
    EXPECT_GE(t.elapsed(), 850);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splashes().empty());
}

TEST_F(ShellGui, AFailingEventHandlerIsAbandonedAndTheWindowStays) {
    auto app = make_app();
    app->show();
    bool after = false;
    app->gui_poster().post([] { throw std::runtime_error("queued handler failed"); });
    app->gui_poster().post([&after] { after = true; });
    QApplication::processEvents();
    EXPECT_TRUE(after);
    EXPECT_TRUE(app->isVisible());
}

}  // namespace
}  // namespace ovn::shell

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ovn::shell::OrvaneApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "shell_gui_test.moc"
