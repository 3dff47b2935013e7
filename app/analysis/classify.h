#pragma once

#include <string>
#include <string_view>

namespace ovn::analysis {

// The document type of a file from its base name and its extracted text (a
// TYPE_ value of document_item.h). Pure; never throws.
std::string classify(std::string_view path, std::string_view text);

}  // namespace ovn::analysis
