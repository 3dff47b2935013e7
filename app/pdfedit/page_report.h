#pragma once

// What the engine reads on one page, for support: semantic lines with their
// runs and geometry, and a picture of the page with the runs outlined.

#include <filesystem>
#include <optional>
#include <string>

namespace ovn::pdfedit {

struct InspectOptions {
    int page_number = 1;                       // 1-based
    std::optional<std::string> phrase;         // also report where this phrase is found
    std::optional<std::filesystem::path> png;  // render with outlines here
    float zoom = 2.0f;
};

// The report text. Throws ovn::pdf::PdfError when the file or page can't be
// opened, std::system_error when the picture can't be written.
std::string inspect_page(const std::filesystem::path& file, const InspectOptions& options);

}  // namespace ovn::pdfedit
