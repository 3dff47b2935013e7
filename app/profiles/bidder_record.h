#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// The bidder record and the rules that turn it into the texts printed on the
// forms. All rules are pure functions of one record.
namespace ovn::profiles {

// A flat map from key to value, members in the order they were set. Every
// value is text except "net_worth", a number of rupees (see money_json).
// Records read from the store may carry further keys; they are kept as they are.
using BidderRecord = nlohmann::ordered_json;

inline constexpr std::array<std::string_view, 6> BIDDER_TYPES = {
    "Individual", "Proprietorship", "Partnership Firm", "Company / Corporate Body", "Society",
    "AOP"};

struct FieldSpec {
    std::string_view key;
    std::string_view label;  // the label the panel shows by default
};

// The panel's fields, in order.
inline constexpr std::array<FieldSpec, 22> FIELDS = {{
    {"constitution", "Bidder Type / Constitution"},
    {"firm_name", "Bidder / Entity Name"},
    {"proprietor_name", "Proprietor / Authorized Signatory"},
    {"father_name", "Father's Name"},
    {"dob", "Date of Birth"},
    {"pan", "PAN"},
    {"aadhaar", "Aadhaar"},
    {"gstin", "GSTIN (if applicable)"},
    {"email", "E-mail"},
    {"mobile", "Mobile"},
    {"telephone", "Telephone"},
    {"address", "Complete Address"},
    {"state", "State"},
    {"division", "Division"},
    {"district", "District"},
    {"tehsil", "Tehsil"},
    {"block", "Block"},
    {"locality", "Locality"},
    {"gram_panchayat", "Gram Panchayat"},
    {"pin", "Pin Code"},
    {"net_worth", "Net Worth"},
    {"place", "Place"},
}};

// The entity registration keys that complete a record.
inline constexpr std::array<std::string_view, 3> REGISTRATION_KEYS = {
    "entity_regs", "entity_reg_manual_no", "entity_reg_manual_date"};

bool is_bidder_type(std::string_view s);

// A record with every field and registration key present and empty
// ("net_worth" 0.0, "constitution" "Proprietorship").
BidderRecord empty_bidder_record();

// The value of a key as text: strings as they are, numbers in their shortest
// decimal form, absent or null values empty.
std::string field_text(const BidderRecord& firm, std::string_view key);

std::string bidder_type(const BidderRecord& firm);
std::string entity_role(const BidderRecord& firm);
std::string bidder_name(const BidderRecord& firm);
std::string authorized_person(const BidderRecord& firm);
std::string profile_title(const BidderRecord& firm);
std::string annexure_firm_display(const BidderRecord& firm);
std::string signatory_designation(const BidderRecord& firm);
std::string signatory_display(const BidderRecord& firm);
std::string firm_name_address_block(const BidderRecord& firm);
std::vector<std::string> required_profile_fields(const BidderRecord& firm);
// The required keys whose value is empty (or, for the net worth, zero).
std::vector<std::string> missing_profile_fields(const BidderRecord& firm);

}  // namespace ovn::profiles
