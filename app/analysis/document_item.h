#pragma once

// The document item: one record per input PDF, and the document types.

#include <optional>
#include <string>

namespace ovn::analysis {

inline constexpr const char* TYPE_POST_RFP = "POST_RFP";
inline constexpr const char* TYPE_RFP = "RFP";
inline constexpr const char* TYPE_PAYMENT = "PAYMENT";
inline constexpr const char* TYPE_NIT = "NIT";
inline constexpr const char* TYPE_MSME = "MSME";
inline constexpr const char* TYPE_GST = "GST";
inline constexpr const char* TYPE_NETWORTH = "NETWORTH";
inline constexpr const char* TYPE_AADHAAR = "AADHAAR";
inline constexpr const char* TYPE_PAN = "PAN";
inline constexpr const char* TYPE_GUMASTA = "GUMASTA";
inline constexpr const char* TYPE_PROPRIETORSHIP = "PROPRIETORSHIP";
inline constexpr const char* TYPE_LETTERHEAD = "LETTERHEAD";
inline constexpr const char* TYPE_OTHER = "OTHER";

inline constexpr const char* SOURCE_TENDER = "TENDER";
inline constexpr const char* SOURCE_BIDDER = "BIDDER";
inline constexpr const char* SOURCE_MANUAL_RECEIPT = "MANUAL_RECEIPT";

// Items without an upload index sort as this.
inline constexpr int NO_UPLOAD_INDEX = 999999;

struct DocumentItem {
    std::string path;                        // absolute path of the PDF
    std::string text;                        // whole extracted text; empty when unreadable
    std::string type;                        // one of the TYPE_ values
    std::string source;                      // one of the SOURCE_ values
    std::optional<int> upload_index;        // bidder items only
    std::optional<int> combined_tail_pages;  // tender RFP items only
};

}  // namespace ovn::analysis
