#pragma once

// Finds each annexure's title page in an RFP and moves on to the page that
// carries the form's body. Page indices are 0-based; -1 means not found.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/analysis/pdf_text.h"

namespace ovn::analysis {

// The canonical titles, I to X in order.
extern const std::vector<std::string> ANNEXURE_TITLES;
// Shorter wordings some districts print (title -> aliases).
extern const std::map<std::string, std::vector<std::string>> ANNEXURE_TITLE_ALIASES;
// Words on the page that carries an annexure's fillable body (title -> anchors).
extern const std::map<std::string, std::vector<std::string>> ANNEXURE_BODY_ANCHORS;

// The canonical title of annexure `number` (1 to 10).
const std::string& annexure_title(int number);

// For each requested title, the last page whose squashed text holds it (or
// one of its aliases), or -1. Reads every page's text once. Never throws.
std::map<std::string, int> find_headings(PageTextReader& reader,
                                         const std::vector<std::string>& headings);

// The heading page itself when it holds one of the anchors, else the first
// of the next `lookahead` pages that does, else the heading page.
int resolve_body_page(PageTextReader& reader, int heading_page,
                      const std::vector<std::string>& anchors, int lookahead = 2);

// First and last page of one annexure, or nullopt. Never throws.
std::optional<std::pair<int, int>> locate_annexure_range(
    PageTextReader& reader, const std::string& heading_name,
    const std::optional<std::string>& next_heading_name = std::nullopt,
    const std::vector<std::string>& anchors = {});

// Number of pages after the Annexure X title page; 0 when the title is not
// found or the file cannot be read. Never throws.
int combined_rfp_tail_pages(const std::filesystem::path& path);
int combined_rfp_tail_pages(PageTextReader& reader);

}  // namespace ovn::analysis
