#pragma once

// Signs the pages of any PDF file with a signature picture: the picture is
// normalised, each page gets it in its own free space (as a published page,
// or at the ordinary initial's spot), and the result is written beside the
// target and renamed into place.

#include <filesystem>
#include <string_view>
#include <vector>

#include "app/signatures/normalize.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_asset.h"

namespace ovn::signatures {

struct SignOptions {
    bool initial = false;    // the ordinary footer spot instead of the published page's
    std::vector<int> pages;  // 1-based page numbers; empty: every page
};

struct SignedPage {
    int number = 0;  // 1-based
    SignatureSpot spot;
};

struct SignReport {
    NormalizedSignature normalized;
    SignatureAsset asset;
    int page_count = 0;
    std::vector<SignedPage> pages;
};

// Page numbers from a list such as "1,3,5-7" (1-based, each within
// 1..page_count, in the order given, repeats dropped). Throws
// std::invalid_argument whose text is the operator's message.
std::vector<int> parse_page_list(std::string_view list, int page_count);

// Signs `input` into `output`. Throws SignatureError when the picture cannot
// be used, pdf::PdfError when the PDF cannot be read, signed or written,
// std::invalid_argument for a page outside the file, std::system_error when
// the file cannot be written. Nothing is written unless every asked page
// was signed.
SignReport sign_pdf_file(const std::filesystem::path& input,
                         const std::filesystem::path& signature_image,
                         const std::filesystem::path& output, const SignOptions& options = {});

}  // namespace ovn::signatures
