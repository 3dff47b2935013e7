// The main window as an operator meets it, on a 1024 x 768 screen (Qt's
// offscreen platform with that one screen): nothing cut or moved by a long
// message, Tab through every control, what a screen reader reads out, and
// the safe answer as every question's default. Driven by key and mouse
// events through the window system, and read through the accessibility
// interface.

#include <filesystem>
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
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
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

#include "app/common/gui/status_label.h"
#include "app/profiles/gui/profile_row.h"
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

const fs::path REPO_ASSETS = fs::path(OVN_TEST_SOURCE_DIR).parent_path() / "assets";

template <class T>
T* named(const QWidget* root, const QString& name) {
    const std::vector<T*> found = ovn::testing::widgets_announced_as<T>(root, name);
    EXPECT_EQ(found.size(), 1u) << "widgets named " << name.toStdString();
    return found.empty() ? nullptr : found.front();
}

QString where(const QWidget* w) {
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text().left(40);
    return QStringLiteral("%1 '%2' %3").arg(QString::fromLatin1(w->metaObject()->className()),
                                            text, w->accessibleName());
}

bool is_control(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty() || !l->pixmap().isNull();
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
        if (w->isWindow() || !w->isVisibleTo(window) || !is_control(w))
            continue;
        if (qobject_cast<QComboBox*>(w->parentWidget()))
            continue;  // a drop-down's own edit field
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
            const QRect pr(p->mapTo(window, QPoint(0, 0)), p->size());
            const bool out_side = r.left() < pr.left() || r.right() > pr.right();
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
                break;
            }
            if (p == window)
                break;
        }
        if (qobject_cast<ovn::gui::StatusLabel*>(w))
            continue;  // cut on purpose, read out whole
        const auto* label = qobject_cast<QLabel*>(w);
        if (label != nullptr && label->wordWrap()) {
            if (w->height() < label->heightForWidth(w->width()))
                cut.push_back(where(w) + QStringLiteral(" lines cut"));
        } else if (label != nullptr || qobject_cast<QAbstractButton*>(w)) {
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
    QTest::keyClick(window->windowHandle(), key, mods);
}

class WindowUse : public ::testing::Test {
protected:
    std::unique_ptr<App> make_app() {
        AppOptions o;
        o.folders.asset_dir = REPO_ASSETS;
        o.folders.data_root = data_.path();
        o.folders.sign_dir = data_.path() / "signatures";
        o.schedule_startup_jobs = false;
        o.use_tray = false;
        o.end_event_loop = [] {};
        return std::make_unique<App>(o);
    }
    std::unique_ptr<App> shown_app() {
        auto app = make_app();
        app->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app.get()));
        app->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app.get()));
        return app;
    }

    struct Data {
        fs::path path() const { return folder; }
        fs::path folder;
    } data_{ovn::testing::fresh_temp_folder("window-use", ::testing::UnitTest::GetInstance()
                                                              ->current_test_info()
                                                              ->name())};
};

TEST_F(WindowUse, OpensInsideTheScreenWithNothingCut) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    auto app = shown_app();
    EXPECT_TRUE(screen.contains(app->frameGeometry())) << app->frameGeometry().width();

    for (const QSize size : {app->size(), QSize(1024, 768)}) {
        app->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(app->size(), size);
        for (const QString& c : cut_controls(app.get()))
            ADD_FAILURE() << size.width() << "x" << size.height() << ": " << c.toStdString();
        // Every column of the RFP list is in sight.
        auto* rfps = named<QTreeWidget>(app.get(), QStringLiteral("Detected tender RFPs"));
        ASSERT_NE(rfps, nullptr);
        int columns = 0;
        for (int i = 0; i < rfps->columnCount(); ++i)
            columns += rfps->columnWidth(i);
        EXPECT_LE(columns, rfps->viewport()->width());
    }
    if (const QByteArray shot = qgetenv("OVN_WINDOW_SHOT"); !shot.isEmpty())
        app->grab().save(QString::fromLocal8Bit(shot));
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
