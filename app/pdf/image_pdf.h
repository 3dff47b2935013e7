#pragma once

// A picture file (PNG, JPEG, TIFF, ...) as a one-page PDF.

#include <filesystem>

#include "app/pdf/context.h"

namespace ovn::pdf {

// Writes a one-page PDF of the picture at `image_path` to `output_path`:
// the page is sized to the picture at its recorded resolution (MuPDF's 96 dpi
// when it records none), reduced to fit an A4 sheet turned the picture's way.
// The picture's header is checked before it is decoded (see
// check_picture_header, MAX_IMAGE_PIXELS). The file is written
// beside the target and renamed into place. Returns `output_path`. Throws
// PdfError when the picture cannot be read or converted, std::system_error
// when the file cannot be written.
std::filesystem::path image_to_pdf(const std::filesystem::path& image_path,
                                   const std::filesystem::path& output_path);

}  // namespace ovn::pdf
