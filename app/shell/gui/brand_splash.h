#pragma once

// The start-up splash: logo, title with version, product line and tagline in
// a white bordered frame, centred on the screen, on top of other windows.

#include <filesystem>

#include <QWidget>

namespace ovn::shell {

class BrandSplash : public QWidget {
    Q_OBJECT
public:
    explicit BrandSplash(const std::filesystem::path& asset_dir);

    // Sizes itself (at least 380 x 190) and centres on the primary screen.
    void place_on_screen();
};

}  // namespace ovn::shell
