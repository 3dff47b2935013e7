// The main window as an operator meets it, on a 1024 x 768 screen (Qt's
// offscreen platform with that one screen): nothing cut or moved by a long
// message, Tab through every control, what a screen reader reads out, and
// the safe answer as every question's default. Driven by key and mouse
// events through the window system, and read through the accessibility
// interface.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "app/analysis/gui/rfp_list_panel.h"
#include "app/common/gui/status_label.h"
#include "app/profiles/gui/profile_panel.h"
#include "app/profiles/gui/profile_row.h"
#include "app/shell/gui/about_box.h"
#include "app/shell/gui/app_window.h"
#include "app/shell/gui/application.h"
#include "app/shell/gui/link_label.h"
#include "tests/common/accessible.h"
#include "tests/common/temp_folders.h"

namespace ovn::shell {
namespace {

namespace fs = std::filesystem;
using ovn::testing::accessible_label;
using ovn::testing::accessible_text;
using ovn::testing::walk_accessible;

// Checks the live main window's geometry, focus order, announced names and message boxes, with
// pure arithmetic only for the RFP column widths. Each fixture test builds its own window through
// shown_app(), which waits for it to be exposed and active, because the keys that follow go to
// whatever has the focus. Layout tests collect complaints from cut_controls() as strings, so one
// run reports every cut control. Modal boxes and dialogs hold up the call that opens them, so
// their answers are put on a timer beforehand. main() makes the one application object that all
// the tests share.
const fs::path REPO_ASSETS = fs::path(OVN_TEST_SOURCE_DIR).parent_path() / "assets";

// Finds the one widget of type T that is announced under `name`. None or several is a recorded
// failure, but the test goes on: several give the first, none gives null, so callers that use the
// result assert it first.
template <class T>
T* named(const QWidget* root, const QString& name) {
    const std::vector<T*> found = ovn::testing::widgets_announced_as<T>(root, name);
    EXPECT_EQ(found.size(), 1u) << "widgets named " << name.toStdString();
    return found.empty() ? nullptr : found.front();
}

// Describes a widget in failure messages by class, own text and accessible name. A label's text is
// held to 40 characters, so that a long status does not swamp the report.
QString where(const QWidget* w) {
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text().left(40);
    return QStringLiteral("%1 '%2' %3").arg(QString::fromLatin1(w->metaObject()->className()),
                                            text, w->accessibleName());
}

// Tells what the operator can see or use from mere containers. cut_controls() uses it to choose
// what to measure, and the Tab test to reject stops on empty panes.
bool is_control(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty() || !l->pixmap().isNull();
    // A label has already been settled above: one with neither text nor picture shows nothing and
    // does not count.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QGroupBox*>(w);
}

// Every visible control of `window` that is cut: outside the part of an
// ancestor that shows it (a scrolled pane may hide it only above or below),
// or narrower than its text.
std::vector<QString> cut_controls(QWidget* window) {
    std::vector<QString> cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Child dialogs are windows with a geometry of their own, and hidden widgets may never
        // have been laid out, so neither can be judged against this window.
        if (w->isWindow() || !w->isVisibleTo(window) || !is_control(w))
            continue;
        if (qobject_cast<QComboBox*>(w->parentWidget()))
            continue;  // a drop-down's own edit field
        // Widget and ancestors are all mapped to the window's coordinates, so that their
        // rectangles compare directly however deep the nesting is.
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        bool scrolled = false;
        // Every ancestor up to the window is tried, since any of them can clip the control, not
        // only its direct parent.
        for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
            const QRect pr(p->mapTo(window, QPoint(0, 0)), p->size());
            const bool out_side = r.left() < pr.left() || r.right() > pr.right();
            // A viewport is recognised by being its scroll area's own viewport(). The flag is set
            // before the vertical test and stays set for the outer ancestors: a control at y 900
            // in a pane 600 high can be scrolled to and is no fault, while one too far to the
            // right still is.
            if (qobject_cast<QAbstractScrollArea*>(p->parentWidget()) &&
                p == static_cast<QAbstractScrollArea*>(p->parentWidget())->viewport())
                scrolled = true;
            const bool out_end = !scrolled && (r.top() < pr.top() || r.bottom() > pr.bottom());
            if (out_side || out_end) {
                const auto text = [](const QRect& q) {
                    return QStringLiteral("%1,%2 %3x%4").arg(q.x()).arg(q.y()).arg(q.width()).arg(
                        q.height());
                };
                cut.push_back(where(w) + QStringLiteral(" at ") + text(r) +
                              QStringLiteral(" outside ") + where(p) + QStringLiteral(" at ") +
                              text(pr));
                // The innermost ancestor that cuts the control is enough; the outer ones would
                // only repeat it. The text check below still runs, so one control can give two
                // entries.
                break;
            }
            if (p == window)
                break;
        }
        // Skipped only here, after the ancestor check: a status label may shorten its text, but it
        // must still lie inside its parents.
        if (qobject_cast<ovn::gui::StatusLabel*>(w))
            continue;  // cut on purpose, read out whole
        const auto* label = qobject_cast<QLabel*>(w);
        // A wrapping label can have any width, so the test is whether its height holds all the
        // lines that the text needs at that width.
        if (label != nullptr && label->wordWrap()) {
            if (w->height() < label->heightForWidth(w->width()))
                cut.push_back(where(w) + QStringLiteral(" lines cut"));
        } else if (label != nullptr || qobject_cast<QAbstractButton*>(w)) {
            // Text on one line needs the full hinted width. The height is held only to the minimum
            // hint, as a layout may rightly give less than the preferred height.
            if (w->width() < w->sizeHint().width() || w->height() < w->minimumSizeHint().height())
                cut.push_back(QStringLiteral("%1 text cut: %2x%3 < %4x%5")
                                  .arg(where(w))
                                  .arg(w->width())
                                  .arg(w->height())
                                  .arg(w->sizeHint().width())
                                  .arg(w->minimumSizeHint().height()));
        }
    }
    return cut;
}

// Keys and clicks as the operator makes them: through the window system.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Sent to the window handle and not to a widget, so that Qt itself picks the receiver: Tab
    // moves the real focus and Alt letters go through shortcut handling.
    QTest::keyClick(window->windowHandle(), key, mods);
}

// Gives each test a data folder of its own and a window built on it, so that no profile or
// signature carries over from one test to the next.
class WindowUse : public ::testing::Test {
protected:
    std::unique_ptr<App> make_app() {
        AppOptions o;
        o.folders.asset_dir = REPO_ASSETS;
        o.folders.data_root = data_.path();
        o.folders.sign_dir = data_.path() / "signatures";
        // Start-up jobs would change the status and the labels while a test reads them. With the
        // tray off and an empty end_event_loop, the window has no hold on the test's own event
        // loop.
        o.schedule_startup_jobs = false;
        o.use_tray = false;
        o.end_event_loop = [] {};
        return std::make_unique<App>(o);
    }
    std::unique_ptr<App> shown_app() {
        auto app = make_app();
        app->show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app.get()));
        app->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app.get()));
        return app;
    }

    // Filled in when the fixture is built. GoogleTest has set current_test_info() by then, so the
    // running test's name can go into the folder name.
    struct Data {
        fs::path path() const { return folder; }
        fs::path folder;
    } data_{ovn::testing::fresh_temp_folder("window-use", ::testing::UnitTest::GetInstance()
                                                              ->current_test_info()
                                                              ->name())};
};

TEST_F(WindowUse, OpensInsideTheScreenWithNothingCut) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The sizes below mean something only on this screen, so any other one stops the test at once.
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    auto app = shown_app();
    EXPECT_TRUE(screen.contains(app->frameGeometry())) << app->frameGeometry().width();

    // The list copies app->size() before the first resize, so the first round measures the window
    // as it opened and the second measures it filling the screen.
    for (const QSize size : {app->size(), QSize(1024, 768)}) {
        app->resize(size);
        QApplication::processEvents();
        // Qt silently enlarges a resize that is below the minimum size, so a minimum beyond 1024 x
        // 768 would show up here.
        EXPECT_EQ(app->size(), size);
        for (const QString& c : cut_controls(app.get()))
            ADD_FAILURE() << size.width() << "x" << size.height() << ": " << c.toStdString();
        // Every column of the RFP list is in sight.
        auto* rfps = named<QTreeWidget>(app.get(), QStringLiteral("Detected tender RFPs"));
        ASSERT_NE(rfps, nullptr);
        // The columns' sum must fit the viewport, or the list would need scrolling sideways to
        // show the last one.
        int columns = 0;
        for (int i = 0; i < rfps->columnCount(); ++i)
            columns += rfps->columnWidth(i);
        EXPECT_LE(columns, rfps->viewport()->width());
        const QFontMetrics heading(rfps->header()->font());
        for (int i = 0; i < rfps->columnCount(); ++i) {
            const QString text = rfps->headerItem()->text(i);
            // The 8 extra pixels leave the heading some room beyond its bare text width.
            EXPECT_GE(rfps->columnWidth(i), heading.horizontalAdvance(text) + 8) << text.toStdString();
        }
    }
    // When the variable names a file, a picture of the window at the last size tried is saved
    // there; unset or empty, nothing is written.
    if (const QByteArray shot = qgetenv("OVN_WINDOW_SHOT"); !shot.isEmpty())
        app->grab().save(QString::fromLocal8Bit(shot));
}

// The first, second and fifth columns keep 58 + 95 + 80 = 233 pixels; the other three share the
// rest in the ratio 175 : 170 : 150, rounded down. At 544 that leaves 311, and 311 * 175 / 495
// gives 109. When the last column must have 115 for its heading, the third gives way to 311 - 106
// - 115 = 90.
TEST(RfpColumns, GiveWayInProportionDownToTheirHeadings) {
    const struct {
        int available;
        std::vector<int> narrowest;
        std::vector<int> want;
    } cases[] = {
        {728, {}, {58, 95, 175, 170, 80, 150}},           // the standard widths fit exactly
        {1200, {}, {58, 95, 175, 170, 80, 150}},          // more room: still the standard ones
        {544, {}, {58, 95, 109, 106, 80, 94}},            // 311 pixels for three columns
        {544, {0, 0, 80, 90, 0, 115}, {58, 95, 90, 106, 80, 115}},  // the receipt heading, from the LSK
        {300, {}, {58, 95, 60, 60, 80, 60}},              // never below 60: the list scrolls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        const std::vector<int> got = analysis::gui::rfp_column_widths(c.available, c.narrowest);
        EXPECT_EQ(got, c.want);
        int sum = 0;
        for (int w : got)
            sum += w;
        // The sum is checked only where there is room for the fixed 233, three columns at their
        // least 60, and 120 to spare, 533 in all. At 300 the widths add up to 413 and overflow by
        // design.
        if (c.available >= 233 + 3 * 60 + 120) {
            EXPECT_LE(sum, c.available);
        }
    }
}

TEST_F(WindowUse, LongStatusLeavesTheProfileRowInPlace) {
    auto app = shown_app();
    auto* row = app->findChild<profiles::gui::ProfileRow*>();
    ASSERT_NE(row, nullptr);
    auto* status = app->findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    // Positions are kept in window coordinates, so a shift of the whole row is noticed as well as
    // a move inside it.
    std::vector<std::pair<QWidget*, QRect>> before;
    for (QWidget* w : row->findChildren<QWidget*>()) {
        // The status label is left out because its text is what changes, and a drop-down's inner
        // edit because the drop-down stands for it.
        if (w != status && w->isVisibleTo(app.get()) && !qobject_cast<QComboBox*>(w->parentWidget()))
            before.emplace_back(w, QRect(w->mapTo(app.get(), QPoint(0, 0)), w->size()));
    }
    ASSERT_GE(before.size(), 8u);  // label, drop-down, six commands

    // The prefix has 21 characters, and 179 more make 200. W is among the widest letters, which
    // makes the text as hard to fit as it can be.
    const QString long_text = QStringLiteral("Loaded saved bidder: ") + QString(179, QLatin1Char('W'));
    ASSERT_EQ(long_text.size(), 200);
    app->set_progress(50, long_text);
    QApplication::processEvents();
    const QRect status_at(status->mapTo(app.get(), QPoint(0, 0)), status->size());
    for (const auto& [w, at] : before) {
        EXPECT_EQ(QRect(w->mapTo(app.get(), QPoint(0, 0)), w->size()), at) << where(w).toStdString();
        EXPECT_FALSE(status_at.intersects(at)) << where(w).toStdString();
    }
    EXPECT_TRUE(QRect(QPoint(0, 0), app->size()).contains(status_at));
    // Cut on screen, read out whole.
    EXPECT_EQ(accessible_text(status), long_text);
    // The whole text may be in the tool tip or, when there is none, in the label itself; either
    // way the operator can get at it.
    EXPECT_EQ(status->toolTip().isEmpty() ? status->text() : status->toolTip(), long_text);
    EXPECT_TRUE(cut_controls(app.get()).empty());
}

TEST_F(WindowUse, StatusLabelsReadOutWhatTheyShow) {
    auto app = shown_app();
    app->set_progress(30, QStringLiteral("Refreshing Tender / LSK files..."));
    // Makes the update notice appear before the walk, so that its label is among those compared.
    app->apply_update_check_result(QStringLiteral("2.9"), QStringLiteral("https://dl.example.org/"));
    int labels = 0;
    walk_accessible(QAccessible::queryAccessibleInterface(app.get()), [&](QAccessibleInterface* i) {
        auto* label = qobject_cast<QLabel*>(i->object());
        // Picture labels have no text to compare, and hidden ones are not shown to anyone.
        if (label == nullptr || !label->isVisibleTo(app.get()) || !label->pixmap().isNull())
            return;
        ++labels;
        EXPECT_EQ(i->text(QAccessible::Name), label->text())
            << label->accessibleDescription().toStdString();
    });
    // Without a least count, a walk that reached no labels would pass with nothing compared.
    EXPECT_GE(labels, 20);
    const auto notices =
        ovn::testing::widgets_described_as<ClickableLabel>(app.get(), QStringLiteral("Update notice"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(accessible_text(notices.front()), QStringLiteral("\u2B06 Update available: v2.9"));
}

TEST_F(WindowUse, ReadinessBoxShowsTenLinesAndTheFirstError) {
    auto app = shown_app();
    auto* box = named<QTextEdit>(app.get(), QStringLiteral("Bid readiness check"));
    ASSERT_NE(box, nullptr);
    const int line = box->fontMetrics().lineSpacing();
    EXPECT_GE(box->viewport()->height(), 10 * line);
    // The first "ERROR: " line is in sight, at the top unless the box ends first.
    const auto error_in_sight = [box] {
        // The search runs from the top, so it finds the first error. With no match the cursor is
        // null and its block invalid, which the isValid() test turns into a failure.
        const QTextBlock error = box->document()->find(QStringLiteral("ERROR: ")).block();
        const QRect at = box->cursorRect(QTextCursor(error));
        QScrollBar* bar = box->verticalScrollBar();
        // cursorRect() is relative to the viewport, so 0 to its height means in sight. The line
        // must also start within the top two line heights, unless the bar is at its end and the
        // box can scroll no further.
        return error.isValid() && at.top() >= 0 && at.bottom() <= box->viewport()->height() &&
               (at.top() < 2 * box->fontMetrics().lineSpacing() || bar->value() == bar->maximum());
    };
    EXPECT_TRUE(error_in_sight());
    // Missing fields are named as the form labels them.
    EXPECT_TRUE(box->toPlainText().contains(
        QStringLiteral("ERROR: Missing manual profile fields: Firm / Entity Name, PAN, E-mail")))
        << box->toPlainText().toStdString();
    // Narrower, the lines wrap again: still in sight; and after a new check.
    app->resize(app->minimumWidth(), app->height());
    // Lets the resize and the new wrapping take effect before the error line is measured again.
    QApplication::processEvents();
    EXPECT_TRUE(error_in_sight());
    app->refresh_warnings();
    EXPECT_TRUE(error_in_sight());
}

TEST_F(WindowUse, TabFromTheFirstControlReachesGenerate) {
    auto app = shown_app();
    app->show_main_window();
    QWidget* start = QApplication::focusWidget();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(accessible_label(QAccessible::queryAccessibleInterface(start)),
              QStringLiteral("Add tender folder"));
    auto* generate = app->findChild<QPushButton*>(QStringLiteral("generate"));
    ASSERT_NE(generate, nullptr);
    std::vector<QWidget*> stops{start};
    // The bound of 200 ends the loop if the focus is trapped or goes round without meeting the
    // button; the assertion after the loop then fails.
    for (int i = 0; i < 200 && QApplication::focusWidget() != generate; ++i) {
        press(app.get(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        // Every stop is a control; no stop is an empty pane or a second stop on one control.
        EXPECT_TRUE(is_control(at) || qobject_cast<QComboBox*>(at->parentWidget()))
            << where(at).toStdString() << " after " << where(stops.back()).toStdString();
        // Only the plain scrolling pane is refused. Text boxes and lists scroll too, but they are
        // not QScrollArea and are proper stops.
        EXPECT_FALSE(qobject_cast<QScrollArea*>(at)) << where(at).toStdString();
        // Counted before the stop is added, so any earlier visit shows, including a return to the
        // start.
        EXPECT_EQ(std::count(stops.begin(), stops.end(), at), 0) << where(at).toStdString();
        stops.push_back(at);
    }
    ASSERT_EQ(QApplication::focusWidget(), generate) << stops.size() << " stops";
    // The form's boxes are on the way, the registration box among them.
    EXPECT_NE(std::find(stops.begin(), stops.end(),
                        named<QPlainTextEdit>(app.get(),
                                              QStringLiteral("Entity Registration Certificates + "
                                                             "issue dates (detected/imported; "
                                                             "software formats these into clean "
                                                             "lines)"))),
              stops.end());
    // Shift+Tab goes back the same way.
    press(app.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    // The last entry is the Generate button itself, so the one before it is where going back must
    // land.
    EXPECT_EQ(QApplication::focusWidget(), stops[stops.size() - 2]);
    // Onwards from GENERATE, round the window, the header's links are reached.
    std::set<QString> links;
    // Starts one stop before the button, passes it again and runs on until the first control has
    // the focus once more. Links are kept by text, so meeting one twice does not raise the count.
    for (int i = 0; i < 200; ++i) {
        press(app.get(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        if (auto* link = qobject_cast<ClickableLabel*>(at))
            links.insert(link->text());
        if (at == start)
            break;
    }
    EXPECT_EQ(links.size(), 2u);  // the web site and the download page
}

TEST_F(WindowUse, MainCommandsHaveTheirOwnAltLetters) {
    auto app = shown_app();
    const char* commands[] = {"Add tender folder",     "Add tender PDF files", "Add bidder folder",
                              "Add bidder PDF files",  "Select Signature / Seal",
                              "Save Bidder Profile",   "Import Bidder Details",
                              "Export Bidder Details", "Review Documents",
                              "Edit Selected RFP Details", "Upload EMD/Tender Fees Receipt",
                              "GENERATE FINAL TECHNICAL BID", "LIVE LSK TENDERS", "About",
                              "ALL TENDER LIST"};
    std::set<int> letters;
    for (const char* c : commands) {
        auto* b = named<QPushButton>(app.get(), QString::fromUtf8(c));
        ASSERT_NE(b, nullptr) << c;
        // mnemonic() gives the Alt shortcut marked by & in the button's text, and an empty
        // sequence when there is no mark.
        const QKeySequence key = QKeySequence::mnemonic(b->text());
        ASSERT_FALSE(key.isEmpty()) << c;
        // insert() reports false for a letter already taken, so the message names the second of
        // the two buttons that clash.
        EXPECT_TRUE(letters.insert(key[0].toCombined()).second) << c << " shares its letter";
    }
    // Alt+G starts Generate: with nothing ticked it is refused at once.
    QString refusal;
    // Polls every 20 ms, since the box may open at any moment after the key. The text is read
    // before the box is closed, and a filled `refusal` is what ends the wait below.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&refusal] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            refusal = box->text();
            box->close();
        }
    });
    poll.start(20);
    press(app.get(), Qt::Key_G, Qt::AltModifier);
    // The button clicks after its short press animation.
    EXPECT_TRUE(QTest::qWaitFor([&refusal] { return !refusal.isEmpty(); }, 10000));
    poll.stop();
    EXPECT_EQ(refusal, QStringLiteral("Select at least one RFP from Tender Documents."));
    EXPECT_EQ(app->findChild<QProgressBar*>(QStringLiteral("progress"))->value(), 0);
}

TEST_F(WindowUse, EnterAnswersNoToGenerateDraftAnyway) {
    auto app = shown_app();
    // Both answers are tried: Enter must give false and a click on Yes true, so a function that
    // always refused would not pass.
    for (const bool enter : {true, false}) {
        // Queued before the call below, which does not return until the box is answered; the box's
        // own event loop runs it.
        QTimer::singleShot(0, [enter] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            if (enter) {
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            } else {
                auto* yes = qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes);
                QTest::mouseClick(yes, Qt::LeftButton);
            }
        });
        EXPECT_EQ(ask_generate_anyway(app.get(), QStringLiteral("These fields are blank:\n- PAN\n\n"
                                                                "Generate DRAFT anyway?")),
                  !enter);
    }
}

TEST_F(WindowUse, SwitchingBidderDropsTheSignatureFromTheStatusLine) {
    fs::create_directories(data_.path());
    {
        // The stream is a temporary, closed at the end of the statement, so the profile file is
        // complete before the window is made.
        std::ofstream(data_.path() / "bidder_profiles.json")
            << R"({"PAN:ABCDE1234F": {"firm_name": "Shree Traders", "pan": "ABCDE1234F",)"
            << R"( "_title": "Shree Traders | Proprietorship | PAN: ABCDE1234F"}})";
    }
    // A white picture with one dark stroke, 100 pixels wide and 4 high, stands in for a scanned
    // signature.
    QImage ink(120, 60, QImage::Format_RGB32);
    ink.fill(Qt::white);
    for (int x = 10; x < 110; ++x)
        for (int y = 28; y < 32; ++y)
            ink.setPixel(x, y, qRgb(0, 0, 120));
    const fs::path png = data_.path() / "my-sign.png";
    ASSERT_TRUE(ink.save(QString::fromStdString(png.string())));
    auto app = shown_app();
    auto* bidder_status = app->findChild<QLabel*>(QStringLiteral("bidder_status"));
    ASSERT_NE(bidder_status, nullptr);
    // Answers the file dialog once it is open: typed as the operator types
    // it, then Enter.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer, &png] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // Stopped before the dialog is answered, so that a later tick cannot answer it a second
        // time.
        answer.stop();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(png.string()));
        QTest::keyClick(name, Qt::Key_Return);
    });
    // Must be running before pick_sig(), which returns only after the dialog has been answered;
    // the status line can therefore be read straight after it.
    answer.start(20);
    app->pick_sig();
    EXPECT_EQ(bidder_status->text(), QStringLiteral("0 bidder PDF(s) | Signature: my-sign.png"));

    // Loading the saved profile ends the signature choice, and the line says so.
    auto* search = app->findChild<profiles::gui::ProfileRow*>()->search_edit();
    QTest::mouseClick(search, Qt::LeftButton);
    // With all the text selected, the first letter typed replaces what the search box held instead
    // of adding to it.
    search->selectAll();
    for (const QChar c : QStringLiteral("shree"))
        QTest::keyClick(app->windowHandle(), c.toLatin1());
    press(app.get(), Qt::Key_Return);
    // Asserted first, since the status line proves nothing about a switch unless this profile was
    // really loaded.
    ASSERT_EQ(app->profile_panel()->active_profile_key(), "PAN:ABCDE1234F");
    EXPECT_EQ(bidder_status->text(),
              QStringLiteral("No bidder documents selected | Signature: select for this bidder"));
}

TEST_F(WindowUse, AboutBoxShowsEveryLineWhole) {
    auto app = shown_app();
    // Returns while the box is still open, so the test can measure it and close it itself.
    AboutBox* about = app->show_about();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    for (const QString& c : cut_controls(about))
        ADD_FAILURE() << c.toStdString();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(about->frameGeometry()));
    // The last line, the build line, is there whole.
    bool build_line = false;
    for (const QLabel* l : about->findChildren<QLabel*>()) {
        if (l->text().startsWith(QStringLiteral("Version ")) && l->text().contains("Build: ")) {
            build_line = true;
            EXPECT_GE(l->height(), l->heightForWidth(l->width()));
        }
    }
    EXPECT_TRUE(build_line);
    about->close();
}

}  // namespace
}  // namespace ovn::shell

int main(int argc, char** argv) {
    // Qt chooses its platform when the application object is made, so this has to come first. A
    // platform already set in the environment is kept, which lets the tests run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ovn::shell::OrvaneApplication app(argc, argv);
    // Each test closes or destroys its window. Without this, the last one to close would ask the
    // shared application to quit while later tests still need its event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
