/*
 * Checks the rules that turn a bidder record, an ordered JSON object, into the words shown for it.
 * The free text under "constitution" is first reduced to a bidder type, and that type then decides
 * the role, the designation, the display name and which fields are required. The tests build small
 * records holding just the keys a rule reads, so they also show what happens when a key is absent.
 * Expected strings are compared exactly, including spaces and line breaks.
 */
#include "app/profiles/bidder_record.h"

#include <gtest/gtest.h>

namespace ovn::profiles {
namespace {

using Json = nlohmann::ordered_json;

// Holds the given keys and no others, in the order given; a repeated key keeps its last value. Use
// empty_bidder_record() where a test needs the full set of keys.
BidderRecord firm(std::initializer_list<std::pair<const char*, Json>> values) {
    BidderRecord r = Json::object();
    for (const auto& [k, v] : values)
        r[k] = v;
    return r;
}

TEST(BidderRecord, FieldsInPanelOrder) {
    ASSERT_EQ(FIELDS.size(), 22u);
    EXPECT_EQ(FIELDS.front().key, "constitution");
    EXPECT_EQ(FIELDS[19].key, "pin");
    EXPECT_EQ(FIELDS[20].key, "net_worth");
    EXPECT_EQ(FIELDS.back().key, "place");
    const BidderRecord empty = empty_bidder_record();
    // The record has three keys more than the 22 panel fields, so FIELDS alone does not describe a
    // whole record.
    EXPECT_EQ(empty.size(), 25u);
    // The record is const, and reading an absent key of a const JSON object is undefined, so this
    // relies on the key being there.
    EXPECT_TRUE(empty["net_worth"].is_number());
    EXPECT_EQ(empty.begin().key(), "constitution");
}

TEST(BidderType, FirstMatchingTestWins) {
    struct Case {
        const char* constitution;
        const char* type;
    };
    // Where two words match, the order of the tests decides: "Partnership Society" is a
    // partnership and "Individual Proprietor" an individual. "Firm" counts as a partnership just
    // when it is the whole text, so "Firm Name" stays as it is. Text that matches nothing is kept
    // with its spaces tidied, as "Trust Deed" shows.
    const Case cases[] = {
        {"SOLE PROPRIETOR", "Proprietorship"},
        {"Firm", "Partnership Firm"},
        {"  firm ", "Partnership Firm"},
        {"Firm Name", "Firm Name"},
        {"XYZ Private Limited", "Company / Corporate Body"},
        {"Association of Persons", "AOP"},
        {"aop", "AOP"},
        {"", "Proprietorship"},
        {"Partnership Society", "Partnership Firm"},
        {"Individual Proprietor", "Individual"},
        {"Registered Society", "Society"},
        {"  Trust   Deed ", "Trust Deed"},
        {"Company / Corporate Body", "Company / Corporate Body"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bidder_type(firm({{"constitution", c.constitution}})), c.type) << c.constitution;
    // An absent constitution gives the same type as an empty one.
    EXPECT_EQ(bidder_type(Json::object()), "Proprietorship");
}

TEST(DisplayRules, ByBidderType) {
    struct Case {
        const char* constitution;
        const char* role;
        const char* designation;
        const char* display;
        const char* extra_required;
    };
    // Society, AOP and Trust have designations of their own but share the role "Owner" and the
    // "PROP." form of the display name. The individual's display leaves proprietor_name out
    // altogether.
    const Case cases[] = {
        {"Individual", "Owner", "INDIVIDUAL BIDDER", "Ram Kumar", "aadhaar"},
        {"Proprietorship", "Proprietor", "PROPRIETOR", "Ram Kumar (PROP. Shyam Lal)",
         "proprietor_name"},
        {"Partnership Firm", "Partner", "PARTNER / AUTHORIZED SIGNATORY",
         "Ram Kumar (PARTNER- Shyam Lal)", "proprietor_name"},
        {"Company / Corporate Body", "Director", "DIRECTOR / AUTHORIZED SIGNATORY",
         "Ram Kumar (DIRECTOR- Shyam Lal)", "proprietor_name"},
        {"Society", "Owner", "AUTHORIZED SIGNATORY - SOCIETY", "Ram Kumar (PROP. Shyam Lal)",
         "proprietor_name"},
        {"AOP", "Owner", "AUTHORIZED SIGNATORY - AOP", "Ram Kumar (PROP. Shyam Lal)",
         "proprietor_name"},
        {"Trust", "Owner", "AUTHORIZED SIGNATORY", "Ram Kumar (PROP. Shyam Lal)",
         "proprietor_name"},
    };
    for (const auto& c : cases) {
        auto f = firm({{"constitution", c.constitution},
                       {"firm_name", " Ram   Kumar "},
                       {"proprietor_name", "Shyam Lal"}});
        EXPECT_EQ(entity_role(f), c.role) << c.constitution;
        EXPECT_EQ(signatory_designation(f), c.designation) << c.constitution;
        EXPECT_EQ(annexure_firm_display(f), c.display) << c.constitution;
        // The field that depends on the type comes last in the list, which is why back() is enough
        // to check it.
        EXPECT_EQ(required_profile_fields(f).back(), c.extra_required) << c.constitution;
    }
}

TEST(DisplayRules, SignatoryFallsBackToName) {
    auto prop = firm({{"constitution", "Proprietorship"}, {"firm_name", "Sharma Traders"}});
    // With no proprietor_name the firm name stands in for the person, so it appears twice.
    EXPECT_EQ(annexure_firm_display(prop), "Sharma Traders (PROP. Sharma Traders)");
    EXPECT_EQ(signatory_display(prop), "Sharma Traders (PROP. Sharma Traders)");
    EXPECT_EQ(authorized_person(prop), "Sharma Traders");

    auto nobody = firm({{"constitution", "Partnership Firm"}});
    // With no name at all the result is empty, not a bare "(PARTNER- )".
    EXPECT_EQ(annexure_firm_display(nobody), "");
    EXPECT_EQ(signatory_display(nobody), "");
    EXPECT_EQ(firm_name_address_block(nobody), "");

    auto partner = firm({{"constitution", "Partnership Firm"},
                         {"firm_name", "Sharma Traders"},
                         {"proprietor_name", "SHARMA TRADERS"},
                         {"pan", "ABCDE1234F"}});
    // The person's name equals the firm name apart from case, so the title has no "Signatory:"
    // part and the display below has no designation.
    EXPECT_EQ(profile_title(partner), "Sharma Traders | Partnership Firm | PAN: ABCDE1234F");
    EXPECT_EQ(signatory_display(partner), "Sharma Traders");

    partner["proprietor_name"] = "Anil Sharma";
    // Once the two names differ, the person is shown with the designation of the type.
    EXPECT_EQ(signatory_display(partner), "Anil Sharma (PARTNER / AUTHORIZED SIGNATORY)");
}

TEST(DisplayRules, IndividualAndTitles) {
    auto individual = firm({{"constitution", "Individual"},
                            {"firm_name", "राम   कुमार"},
                            {"proprietor_name", "Someone Else"},
                            {"address", " 12, MG Road,\n Bhopal "}});
    EXPECT_EQ(profile_title(individual), "राम कुमार | Individual");
    EXPECT_EQ(signatory_display(individual), "राम कुमार (INDIVIDUAL BIDDER)");
    // The line break inside the address becomes a space, so the one break left in the block
    // separates name and address.
    EXPECT_EQ(firm_name_address_block(individual), "राम कुमार\n12, MG Road, Bhopal");
    EXPECT_EQ(signatory_display(firm({{"constitution", "Individual"}})), "");

    auto prop = firm({{"constitution", "Proprietorship"},
                      {"firm_name", "Sharma Traders"},
                      {"proprietor_name", "Anil Sharma"},
                      {"pan", "abcde1234f"},
                      {"address", "Bhopal"}});
    EXPECT_EQ(profile_title(prop),
              "Sharma Traders | Proprietorship | Signatory: Anil Sharma | PAN: abcde1234f");
    EXPECT_EQ(firm_name_address_block(prop), "Sharma Traders (PROP. Anil Sharma)\nBhopal");
    EXPECT_EQ(profile_title(Json::object()), "Unnamed Bidder | Proprietorship");
}

TEST(MissingFields, EmptyOrZeroInRequiredOrder) {
    auto f = firm({{"constitution", "Proprietorship"},
                   {"firm_name", "Sharma Traders"},
                   {"proprietor_name", "Anil"},
                   {"pan", "ABCDE1234F"},
                   {"email", "a@b.in"},
                   {"mobile", "9876543210"},
                   {"address", "  "},
                   {"net_worth", 0.0},
                   {"place", ""}});
    // A blank string and a zero amount both count as missing. The names come in the order of the
    // required list.
    EXPECT_EQ(missing_profile_fields(f),
              (std::vector<std::string>{"address", "net_worth", "place"}));
    f["net_worth"] = 1500000.0;
    f["address"] = "Bhopal";
    f["place"] = "Bhopal";
    EXPECT_TRUE(missing_profile_fields(f).empty());
    f["constitution"] = "Individual";
    // The change of type makes aadhaar required, and this record never had it; the fields filled
    // above still count.
    EXPECT_EQ(missing_profile_fields(f), (std::vector<std::string>{"aadhaar"}));
}

}  // namespace
}  // namespace ovn::profiles
