#pragma once

// One file's analysis as the tender and bidder passes run it: text, type,
// and for a tender RFP its published tail pages and cover record, from one
// reading of the file.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/analysis/document_item.h"
#include "app/analysis/rfp_record.h"

namespace ovn::analysis {

struct AnalysedDocument {
    DocumentItem item;
    std::optional<RfpRecord> rfp;  // tender items of type RFP
};

// Never throws for an unreadable file (empty text, name-only type).
AnalysedDocument analyse_document(const std::filesystem::path& path, const std::string& source,
                                  std::optional<int> upload_index = std::nullopt);

// JSON forms (for the command line and files); the item's text is left out
// unless asked for.
nlohmann::ordered_json to_json(const DocumentItem& item, bool with_text = false);
nlohmann::ordered_json to_json(const RfpRecord& record);

}  // namespace ovn::analysis
