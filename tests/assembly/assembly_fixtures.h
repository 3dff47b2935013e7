#pragma once

// Test PDFs for the bid assembly written once per run, and stand-ins for the
// steps of other units that leave visible, readable marks on the pages: each
// fill writes "FILLED ANNEXURE-..." and, where it signs, "FILL SIGNED"; a
// full signature is a tinted box labelled "SIGNATURE x,y"; an initial a
// small box labelled "INITIAL". The marks say, page by page, what the
// assembly did.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/assembly/bid_steps.h"
#include "size_fixtures.h"  // temp_dir

namespace ovn::assembly::testing {

// A registered fixture by name, written on first use.
std::filesystem::path fixture(const std::string& name);
// A folder holding a fresh copy of every fixture whose name starts with
// `prefix` (e.g. "bid/tender/"), laid out by name; made per call.
std::filesystem::path fixture_tree(const std::string& prefix, const std::string& name);

// What the stand-in steps saw.
struct StepLog {
    std::vector<std::string> fills;  // "I", "II", ... in call order
    std::map<std::string, std::vector<int>> fill_sources;  // source pages each fill had copies of
    std::vector<JustifyRequest> justified;
    std::vector<LetterheadRequest> letterheads;
    int stamps = 0;
};

// Stand-ins that draw the marks above; `log` collects the calls.
BidSteps stand_in_steps(const std::shared_ptr<StepLog>& log);

// The text of every page of a PDF.
std::vector<std::string> page_texts(const std::filesystem::path& pdf);

// Copies the PDF to "<stem>.pdf" and renders every page to "<stem>-<n>.png"
// in $OVN_ASSEMBLY_SAVE_DIR when it is set (for looking at bids), else does
// nothing.
void save_pages_if_asked(const std::filesystem::path& pdf, const std::string& stem);

// The signing marks of a page: "cover", "published", "receipt", "initial",
// "fill" (signed by a fill), or "" when the page carries none. A page with
// two marks gives them joined by "+".
std::string signing_mark(const std::string& page_text);

}  // namespace ovn::assembly::testing
