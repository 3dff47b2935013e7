// The operator's whole road in the main window, headless: tender and bidder
// folders added through their dialogs, the bidder profile entered, the
// signature selected, Generate pressed with an output folder chosen, and the
// bids and the finish box checked. Controls are pressed through the
// accessibility interface; dialogs are answered as they open.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QHeaderView>
#include <QTreeWidget>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QUrl>

#include "app/assembly/bid_steps.h"
#include "app/common/gui/brand_style.h"
#include "app/common/gui/unicode_font.h"
#include "app/common/gui/qt_convert.h"
#include "app/profiles/bidder_record.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/profile_store.h"
#include "app/shell/gui/app_window.h"
#include "app/shell/gui/application.h"
#include "tests/common/event_loop_meter.h"
#include "tests/common/temp_folders.h"
#include "bid_fixtures.h"
#include "fixture_registry.h"

namespace ovn::shell {

// Receives the folders the window opens in the file browser.
class OpenedRecorder : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url.toLocalFile()); }
    std::vector<QString> opened;
};

namespace {

namespace fs = std::filesystem;
using gui::path_to_qstring;
using gui::to_qstring;
using ovn::testing::EventLoopMeter;

const fs::path REPO_ASSETS = fs::path(OVN_TEST_SOURCE_DIR).parent_path() / "assets";

// This process's own: other builds run the same test at the same time.
fs::path fresh_dir(const std::string& name) {
    return ovn::testing::fresh_temp_folder("workflow-gui", name);
}

// The window's options for a test: its own data folder, no start-up jobs,
// no tray, and an event loop the test keeps.
AppOptions window_options(const fs::path& data) {
    AppOptions options;
    options.folders = {data, data / "signatures", REPO_ASSETS};
    options.schedule_startup_jobs = false;
    options.use_tray = false;
    options.end_event_loop = [] {};
    return options;
}

// Presses a control as assistive technology does.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    ASSERT_NE(a->actionInterface(), nullptr);
    ASSERT_TRUE(
        a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The accessible press animates the click and clicks later; the click
    // itself runs now, so that the test goes on after it.
    auto* button = qobject_cast<QAbstractButton*>(w);
    ASSERT_NE(button, nullptr);
    button->click();
}

template <class T = QWidget>
T* named(QWidget* root, const char* object_name) {
    return root->findChild<T*>(QString::fromLatin1(object_name));
}

// Answers the next modal dialog once it opens (polling the event loop).
// `answer` gets the dialog; it must close it.
void answer_next(std::function<void(QWidget*)> answer, QWidget* not_this = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer, not_this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != not_this) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        } else if (clock->elapsed() > 60000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no dialog opened";
        }
    });
    timer->start();
}

// Chooses `path` in a file or folder dialog.
std::function<void(QWidget*)> choose(const fs::path& path, QString* title = nullptr) {
    return [path, title](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        if (title)
            *title = dialog->windowTitle();
        // Typed as the operator may type it: the dialog's folder view fills
        // in later and must not decide what is chosen.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path_to_qstring(path));
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

// Reads a message box and presses `button`.
std::function<void(QWidget*)> read_box(QString* text, QMessageBox::StandardButton button) {
    return [text, button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr) << w->metaObject()->className();
        *text = box->text();
        QAbstractButton* b = box->button(button);
        EXPECT_NE(b, nullptr) << "unexpected box: " << box->text().toStdString();
        if (b == nullptr)
            b = box->buttons().front();
        b->click();
    };
}

bool wait_for(QSignalSpy& spy, int ms) {
    return spy.count() > 0 || spy.wait(ms);
}

TEST(WorkflowWindow, WholeGenerationRun) {
    const fs::path root = fresh_dir("run");
    ASSERT_GT(fixtures::write_fixtures(root, "demo/"), 0);
    const fs::path tender = root / "demo" / "tender";
    const fs::path bidder = root / "demo" / "bidder";
    const fs::path signature = root / "demo" / "inputs" / "signature.png";
    const fs::path out = fresh_dir("out");
    const fs::path data = fresh_dir("data");

    // The saved profile the operator loads.
    const profiles::BidderRecord record = profiles::bidder_record_from_text(
        profiles::parse_bidder_text_blob(fixtures::bidder_note()));
    profiles::ProfileStore(data).save_bidder_profile(record);

    App app(window_options(data));
    app.resize(1366, 860);
    app.show();
    OpenedRecorder opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    struct Unset {
        ~Unset() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    } unset;

    // Tender folder.
    QSignalSpy tender_done(&app, &App::tender_analysis_applied);
    QString title;
    answer_next(choose(tender, &title));
    press(named(&app, "add_tender_folder"));
    ASSERT_TRUE(wait_for(tender_done, 120000));
    EXPECT_EQ(title, QStringLiteral("Add Tender / LSK folder (all subfolders will be scanned)"));
    EXPECT_EQ(named<QLabel>(&app, "tender_status")->text(),
              QStringLiteral("5 Tender PDF(s) | 2 LSK RFP(s) detected | 2 ticked to APPLY"));
    auto* tree = app.findChild<QTreeWidget*>();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("\u2611"));
    EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral("SATNA"));

    // Bidder folder.
    QSignalSpy bidder_done(&app, &App::bidder_analysis_applied);
    answer_next(choose(bidder));
    press(named(&app, "add_bidder_folder"));
    ASSERT_TRUE(wait_for(bidder_done, 120000));
    EXPECT_EQ(named<QLabel>(&app, "bidder_status")->text(), QStringLiteral("7 bidder PDF(s)"));

    // The saved profile, loaded as the operator does: part of its name typed
    // into the search, then Enter.
    QLineEdit* search = nullptr;
    for (QLineEdit* e : app.findChildren<QLineEdit*>())
        if (e->accessibleName() == QStringLiteral("Saved Bidder Profile:"))
            search = e;
    ASSERT_NE(search, nullptr);
    search->setFocus();
    search->clear();
    QTest::keyClicks(search, QStringLiteral("Sharma Seva"));
    QTest::keyClick(search, Qt::Key_Return);
    for (const auto& f : profiles::FIELDS) {
        if (auto* line = app.findChild<QLineEdit*>(QStringLiteral("field_") + to_qstring(f.key))) {
            EXPECT_EQ(line->text().toStdString(), profiles::field_text(record, f.key)) << f.key;
        }
    }

    // Generate without a signature is refused with the Part's box.
    QString refusal;
    answer_next(read_box(&refusal, QMessageBox::Ok));
    press(named(&app, "generate"));
    EXPECT_EQ(refusal, QStringLiteral("Select the Signature / Seal PNG for this bidder before "
                                      "Generate. Saved-profile signatures are not reused."));
    // A run that does not start leaves no "Validating..." progress behind.
    EXPECT_EQ(named<QProgressBar>(&app, "progress")->value(), 0);
    EXPECT_EQ(named<QLabel>(&app, "progress_text")->text(), QStringLiteral("Ready"));

    // Signature.
    answer_next(choose(signature, &title));
    press(named(&app, "select_signature"));
    EXPECT_EQ(title, QStringLiteral("Select signature / seal image"));
    // The status names the file the operator chose, not the normalised copy.
    EXPECT_EQ(named<QLabel>(&app, "bidder_status")->text(),
              QStringLiteral("7 bidder PDF(s) | Signature: signature.png"));
    const fs::path normalised = app.review().state().signature.sig;
    EXPECT_TRUE(fs::exists(normalised));
    const QString readiness = app.findChild<QTextEdit*>()->toPlainText();
    EXPECT_TRUE(
        readiness.contains(QStringLiteral("OK: Manually selected signature / seal PNG loaded.")));
    EXPECT_TRUE(readiness.contains(QStringLiteral("OK: 2 RFP(s) detected from Tender Documents.")));
    EXPECT_TRUE(readiness.contains(QStringLiteral("APPLYING LSK DETAILS - 2 TICKED")));
    EXPECT_FALSE(readiness.contains(QStringLiteral("ERROR: "))) << readiness.toStdString();

    // Generate with a chosen folder; the finish box names the bids.
    QSignalSpy finished(&app, &App::generation_finished);
    QString folder_title, done;
    answer_next(choose(out, &folder_title));
    press(named(&app, "generate"));
    // The run works on a worker; a second press does nothing meanwhile.
    EXPECT_TRUE(app.generating());
    auto* button = named<QPushButton>(&app, "generate");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("GENERATING... PLEASE WAIT"));
    app.generate();
    // Closing the window meanwhile asks first; No keeps the window and the run.
    QString exit_question;
    answer_next(read_box(&exit_question, QMessageBox::No));
    app.close();
    EXPECT_EQ(exit_question, QStringLiteral("Final Technical Bid generation is still running.\n\n"
                                            "Exit anyway? Bids not finished yet will not be saved."));
    EXPECT_TRUE(app.isVisible());
    EXPECT_TRUE(fs::exists(normalised)) << "the run's signature stays while it runs";
    // The finish box offers the bid check's report; it opens over the box.
    QString report;
    answer_next([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr) << w->metaObject()->className();
        done = box->text();
        QAbstractButton* check = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Check report"))
                check = b;
        ASSERT_NE(check, nullptr) << done.toStdString();
        answer_next([&](QWidget* shown) {
            EXPECT_EQ(shown->objectName(), QStringLiteral("check_report"));
            if (auto* text = shown->findChild<QPlainTextEdit*>())
                report = text->toPlainText();
            qobject_cast<QDialog*>(shown)->reject();
        }, box);
        check->click();
    });
    ASSERT_TRUE(wait_for(finished, 300000));
    EXPECT_TRUE(done.contains(QStringLiteral("\n\nBid check: every file passes"))) << done.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf: PASS (")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("2: RFP cover"))) << report.toStdString();
    EXPECT_EQ(folder_title, QStringLiteral("Choose where to save Final Technical Bid PDF(s)"));

    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(out))
        made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    ASSERT_EQ(made, (std::vector<std::string>{"SATNA_BARGAWAN_FINAL_TECHNICAL_BID.pdf",
                                              "SATNA_RAMPUR_BAGHELAN_FINAL_TECHNICAL_BID.pdf"}))
        << done.toStdString();
    EXPECT_TRUE(done.startsWith(
        QStringLiteral("Orvane By OVN generated 2 final Technical Bid PDF(s) saved to:\n") +
        path_to_qstring(out)))
        << done.toStdString();
    for (const std::string& name : made)
        EXPECT_TRUE(done.contains(to_qstring(name))) << name;
    EXPECT_EQ(named<QLabel>(&app, "progress_text")->text(),
              QStringLiteral("Completed successfully"));
    EXPECT_TRUE(named<QPushButton>(&app, "generate")->isEnabled());
    ASSERT_EQ(opened.opened.size(), 1u);
    EXPECT_EQ(fs::path(gui::qstring_to_path(opened.opened[0])), out);

    // A picture of the window after the run, for the documentation.
    if (const QByteArray shot = qgetenv("OVN_WORKFLOW_SCREENSHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(app.grab().save(QString::fromLocal8Bit(shot)));
    }

    // The window's temporary files go with it.
    app.exit_application();
    EXPECT_FALSE(fs::exists(normalised));
}

// A reference printed in Hindi shows in the RFP list in letters, not boxes,
// with the font the program ships (the machine need not have one).
TEST(WorkflowWindow, AHindiReferenceShowsInTheRfpList) {
    const fs::path root = fresh_dir("hindi");
    const fs::path tender = root / "tender";
    fs::create_directories(tender);
    {
        std::ofstream(tender / "RFP_HINDI_REFERENCE.pdf", std::ios::binary)
            << fixtures::fixture_table().at("undertakings/devanagari_reference.pdf")();
    }
    App app(window_options(fresh_dir("hindi_data")));
    app.resize(1366, 860);
    app.show();
    QSignalSpy tender_done(&app, &App::tender_analysis_applied);
    answer_next(choose(tender));
    press(named(&app, "add_tender_folder"));
    ASSERT_TRUE(wait_for(tender_done, 120000));
    auto* tree = app.findChild<QTreeWidget*>();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QString ref;
    for (int c = 0; c < tree->columnCount(); ++c)
        if (tree->topLevelItem(0)->text(c).contains(QChar(0x0915 + ('d' - 'a'))))
            ref = tree->topLevelItem(0)->text(c);
    ASSERT_FALSE(ref.isEmpty());
    // Every glyph of the cell's text comes from a font that has it.
    QTextLayout layout(ref, tree->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool boxes = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        boxes = boxes || !raw.isValid() || raw.fontTable("cmap").isEmpty();
        for (quint32 g : run.glyphIndexes())
            boxes = boxes || g == 0;
    }
    EXPECT_FALSE(boxes) << ref.toStdString();
    if (const QByteArray shot = qgetenv("OVN_HINDI_SCREENSHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(app.grab().save(QString::fromLocal8Bit(shot)));
    }
    app.exit_application();
}

TEST(WorkflowWindow, RfpListTicksBySpaceAndClickAndCorrectsByDoubleClick) {
    const fs::path root = fresh_dir("list");
    ASSERT_GT(fixtures::write_fixtures(root, "demo/tender/"), 0);
    const fs::path data = fresh_dir("list_data");
    AppOptions options = window_options(data);
    App app(options);
    app.resize(1366, 860);
    app.show();
    QSignalSpy tender_done(&app, &App::tender_analysis_applied);
    answer_next(choose(root / "demo" / "tender"));
    press(named(&app, "add_tender_folder"));
    ASSERT_TRUE(wait_for(tender_done, 120000));
    auto* tree = app.findChild<QTreeWidget*>();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    auto* status = named<QLabel>(&app, "tender_status");
    const auto ticked = [&](const char* n) {
        return status->text().endsWith(QStringLiteral("| %1 ticked to APPLY").arg(QLatin1String(n)));
    };
    ASSERT_TRUE(ticked("2")) << status->text().toStdString();

    // The space bar on the focused row unticks it.
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("\u2610"));
    EXPECT_TRUE(ticked("1")) << status->text().toStdString();
    // Assistive technology reads the mark as a check box's state.
    const auto apply_checked = [tree](int row) {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(tree);
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 0);
        EXPECT_TRUE(cell->state().checkable);
        return static_cast<bool>(cell->state().checked);
    };
    EXPECT_FALSE(apply_checked(0));
    EXPECT_TRUE(apply_checked(1));

    // A click in the Apply column ticks it again.
    const QRect first = tree->visualItemRect(tree->topLevelItem(0));
    const int apply_x = tree->header()->sectionViewportPosition(0) + tree->columnWidth(0) / 2;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(apply_x, first.center().y()));
    QApplication::processEvents();
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("\u2611"));
    EXPECT_TRUE(ticked("2")) << status->text().toStdString();
    EXPECT_TRUE(apply_checked(0));

    // A receipt attached to the row, then removed: the status line follows.
    fs::path receipt;
    for (const auto& e : fs::recursive_directory_iterator(root / "demo" / "tender"))
        if (e.path().extension() == ".pdf" && receipt.empty())
            receipt = e.path();
    ASSERT_FALSE(receipt.empty());
    auto* window_status = named<QLabel>(&app, "status");
    answer_next(choose(receipt));
    press(named(&app, "attach_receipt"));
    EXPECT_EQ(window_status->text(),
              QStringLiteral("EMD/Tender Fees receipt attached: ") +
                  gui::path_to_qstring(receipt.filename()));
    EXPECT_TRUE(tree->topLevelItem(0)->text(5).contains(gui::path_to_qstring(receipt.filename())));
    // The row stays in hand: Remove Receipt needs no new selection.
    press(named(&app, "remove_receipt"));
    EXPECT_EQ(window_status->text(),
              QStringLiteral("EMD/Tender Fees receipt removed: ") +
                  gui::path_to_qstring(receipt.filename()));
    EXPECT_FALSE(tree->topLevelItem(0)->text(5).contains(gui::path_to_qstring(receipt.filename())));

    // A double click on the LSK cell opens the correction with that field
    // in hand; the correction shows in the row and stays ticked.
    const QString lsk_before = tree->topLevelItem(0)->text(2);
    QString focused_text;
    answer_next([&](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        auto* field = qobject_cast<QLineEdit*>(dialog->focusWidget());
        ASSERT_NE(field, nullptr);
        focused_text = field->text();
        field->setText(QStringLiteral("LOK SEVA KENDRA CORRECTED"));
        dialog->accept();
    });
    const int lsk_x = tree->header()->sectionViewportPosition(2) + tree->columnWidth(2) / 2;
    // The events a double click makes, as the window system sends them.
    const QPointF at(lsk_x, first.center().y());
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &e);
    }
    QApplication::processEvents();
    EXPECT_EQ(focused_text, lsk_before);
    EXPECT_EQ(tree->topLevelItem(0)->text(2), QStringLiteral("LOK SEVA KENDRA CORRECTED"));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("\u2611"));
    EXPECT_TRUE(ticked("2")) << status->text().toStdString();
    app.exit_application();
}

TEST(WorkflowWindow, StaysResponsiveWhileASixtyPageTenderIsAnalysed) {
    const fs::path root = fresh_dir("responsive");
    ASSERT_GT(fixtures::write_fixtures(root, "tender/COMBINED_TENDER_60P.pdf"), 0);
    const fs::path data = fresh_dir("responsive_data");
    AppOptions options = window_options(data);
    App app(options);
    app.show();
    EventLoopMeter meter;
    meter.start();
    QSignalSpy tender_done(&app, &App::tender_analysis_applied);
    answer_next(choose(root / "tender"));
    press(named(&app, "add_tender_folder"));
    ASSERT_TRUE(wait_for(tender_done, 120000));
    meter.stop();
    EXPECT_TRUE(
        named<QLabel>(&app, "tender_status")->text().startsWith(QStringLiteral("1 Tender PDF(s)")))
        << named<QLabel>(&app, "tender_status")->text().toStdString();
    RecordProperty("longest_busy_ms", static_cast<int>(meter.longest_busy_ms()));
    EXPECT_LT(meter.longest_busy_ms(), EventLoopMeter::limit_ms());
}

TEST(WorkflowWindow, ReviewCommandsWithoutARowWarn) {
    const fs::path data = fresh_dir("warn_data");
    AppOptions options = window_options(data);
    App app(options);
    app.show();
    struct Case {
        const char* button;
        QString text;
    };
    const Case cases[] = {
        {"edit_rfp_details", QStringLiteral("Select a detected Tender RFP row first.")},
        {"attach_receipt", QStringLiteral("Select a detected Tender RFP row first, then click "
                                          "Upload EMD/Tender Fees Receipt.")},
        {"remove_receipt", QStringLiteral("Select a detected Tender RFP row first.")},
    };
    for (const Case& c : cases) {
        QString text;
        answer_next(read_box(&text, QMessageBox::Ok));
        press(named(&app, c.button));
        EXPECT_EQ(text, c.text) << c.button;
    }
    QString refusal;
    answer_next(read_box(&refusal, QMessageBox::Ok));
    press(named(&app, "generate"));
    EXPECT_EQ(refusal, QStringLiteral("Select at least one RFP from Tender Documents."));
    EXPECT_TRUE(app.findChild<QTextEdit*>()->toPlainText().contains(
        QStringLiteral("ERROR: No Tender Documents selected.")));
}

}  // namespace
}  // namespace ovn::shell

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ovn::shell::OrvaneApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ovn::gui::configure_brand_style(app);
    ovn::gui::register_unicode_font(OVN_UNICODE_FONT_FILE);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "workflow_gui_test.moc"
