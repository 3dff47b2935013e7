/*
 * Builds one record per file: the path is made absolute, a single reader is opened on it, and the
 * extracted text goes to classification. A tender file that classifies as an RFP also gets its
 * tail page count from the same reader and its cover record from the same text. The JSON writers
 * copy these records field by field and leave out an optional that holds no value.
 */
#include "app/analysis/analyse_document.h"

#include "app/analysis/annexure_headings.h"
#include "app/analysis/classify.h"
#include "app/analysis/pdf_text.h"

namespace ovn::analysis {

AnalysedDocument analyse_document(const std::filesystem::path& path, const std::string& source,
                                  std::optional<int> upload_index) {
    AnalysedDocument out;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    // A failure is reported through ec instead of being thrown; the path as given then serves for
    // reading and for the record.
    if (ec)
        abs = path;
    out.item.path = abs.string();
    out.item.source = source;
    out.item.upload_index = upload_index;
    PageTextReader reader = PageTextReader::open(abs);
    out.item.text = pdf_text(reader);
    out.item.type = classify(out.item.path, out.item.text);
    if (source == SOURCE_TENDER && out.item.type == TYPE_RFP) {
        // The page texts read above are reused: the file is read once.
        out.item.combined_tail_pages = combined_rfp_tail_pages(reader);
        out.rfp = parse_rfp(out.item.text, out.item.path);
    }
    return out;
}

nlohmann::ordered_json to_json(const DocumentItem& item, bool with_text) {
    nlohmann::ordered_json j;
    j["path"] = item.path;
    j["type"] = item.type;
    j["source"] = item.source;
    if (item.upload_index)
        j["_upload_index"] = *item.upload_index;
    // This tests for presence, not for non-zero: an RFP with 0 tail pages still writes the key.
    if (item.combined_tail_pages)
        j["combined_tail_pages"] = *item.combined_tail_pages;
    if (with_text)
        j["text"] = item.text;
    return j;
}

nlohmann::ordered_json to_json(const RfpRecord& r) {
    nlohmann::ordered_json j;
    j["path"] = r.path;
    j["ref_no"] = r.ref_no;
    j["nit_no"] = r.nit_no;
    j["rfp_date"] = r.rfp_date;
    j["district"] = r.district;
    j["lsk"] = r.lsk;
    j["lsk_category"] = r.lsk_category;
    j["is_template"] = r.is_template;
    j["ref_needs_review"] = r.ref_needs_review;
    return j;
}

}  // namespace ovn::analysis
