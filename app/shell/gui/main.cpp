// orvane-app: the application program. "--self-test" starts Qt, checks that
// it reads the .ico icons, makes a one-page PDF with MuPDF and ends with
// status 0 (non-zero on failure).

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include <QApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QWidget>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/qt_convert.h"
#include "app/common/gui/unicode_font.h"
#include "app/pdfedit/text_font.h"
#include "app/shell/gui/app_window.h"
#include "app/shell/gui/application.h"
#include "app/shell/self_test.h"
#include "app/shell/shell_settings.h"
#include "app/shell/startup.h"

namespace {

bool has_argument(int argc, char** argv, const std::string& arg) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == arg)
            return true;
    }
    return false;
}

int run_self_test(int argc, char** argv) {
#ifndef _WIN32
    // A diagnostic run from a shell without a desktop still checks Qt itself.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    try {
        QApplication app(argc, argv);
        QWidget probe;  // a widget proves the platform plugin works
        probe.resize(16, 16);
        QApplication::processEvents();
        // The window and tray icons are .ico files, which only an image-format
        // plugin reads; the runtime must bring it.
        if (!QImageReader::supportedImageFormats().contains("ico")) {
            std::fprintf(stderr, "Qt cannot read .ico images: no image-format plugin for them\n");
            return 1;
        }
        const std::string result = ovn::shell::run_pdf_self_test();
        std::printf("Qt %s and %s\n", qVersion(), result.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// The failure and, as far as C++ knows it, where it came from; the box shows
// its last 3,500 characters.
QString diagnostic_text(const std::exception& e) {
    QString text = QStringLiteral("%1: %2").arg(QString::fromLatin1(typeid(e).name()),
                                                ovn::gui::to_qstring(e.what()));
    return text.right(3500);
}

}  // namespace

int main(int argc, char** argv) {
    if (has_argument(argc, argv, "--self-test"))
        return run_self_test(argc, argv);

    ovn::shell::AppOptions options;
    try {
        options.folders = ovn::shell::prepare_app_folders(ovn::shell::program_folder());
    } catch (const std::exception& e) {
        // Only the launcher reports this one.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    ovn::shell::OrvaneApplication app(argc, argv);
    // Qt has found its plugin folders by now; what we start later must not
    // load the package's private libraries.
    (void)QCoreApplication::libraryPaths();
    ovn::shell::forget_private_runtime(ovn::shell::program_folder());
    // The window may sit hidden in the tray while a dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    ovn::gui::configure_brand_style(app);
    ovn::gui::register_unicode_font(options.folders.asset_dir / ovn::pdfedit::UNICODE_FONT_FILE);
    const QString title = ovn::gui::to_qstring(ovn::shell::APP);
    try {
        auto window = std::make_unique<ovn::shell::App>(options);
        window->show_brand_splash();
        const int rc = QApplication::exec();
        window.reset();
        return rc;
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, title,
                              QStringLiteral("Unexpected error:\n") + diagnostic_text(e));
        return 0;
    }
}
