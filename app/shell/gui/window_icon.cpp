/*
 * Loads the globe images from the asset folder and installs them at two levels: the .ico for the
 * whole application, the .png for one window, where it takes precedence.
 */
#include "app/shell/gui/window_icon.h"

#include <QApplication>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "app/common/gui/qt_convert.h"

namespace ovn::shell {
namespace {

QString asset_file(const std::filesystem::path& dir, const char* name) {
    return gui::path_to_qstring(dir / name);
}

}  // namespace

QIcon globe_tray_icon(const std::filesystem::path& asset_dir) {
    QIcon icon(asset_file(asset_dir, "OVN_GLOBE.ico"));
    // QIcon loads lazily; an icon without sizes could not be read.
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
}

void apply_ovn_window_icon(QWidget* win, const std::filesystem::path& asset_dir) {
    const QIcon ico = globe_tray_icon(asset_dir);
    // Setting a null icon would clear the current default.
    if (!ico.isNull())
        QApplication::setWindowIcon(ico);
    QPixmap png;
    // With a null `win` only the application default is set.
    if (win != nullptr && png.load(asset_file(asset_dir, "OVN_GLOBE.png"))) {
        win->setWindowIcon(QIcon(png));
    }
}

}  // namespace ovn::shell
