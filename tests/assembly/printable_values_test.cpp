/*
 * Checks which bidder and RFP values produce a warning because the bid's fonts lack their
 * characters. The tests put text into a bidder record or a reviewed RFP, ask for the warning lines
 * and compare how each line begins. The Unicode font path is shared by the whole process, so the
 * fixture sets it around each test, and one test points it at a missing file.
 */
#include "app/assembly/printable_values.h"

#include <gtest/gtest.h>

#include "app/assembly/readiness.h"
#include "app/pdfedit/text_font.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/panel_rules.h"
#include "bid_fixtures.h"

namespace ovn::assembly {
namespace {

// "ग्राम व पोस्ट खजूरी, तहसील हुजूर, जिला भोपाल (म.प्र.) - 462043"
const std::string HINDI_ADDRESS =
    "\u0917\u094D\u0930\u093E\u092E \u0935 \u092A\u094B\u0938\u094D\u091F \u0916\u091C\u0942"
    "\u0930\u0940, \u0924\u0939\u0938\u0940\u0932 \u0939\u0941\u091C\u0942\u0930, \u091C\u093F"
    "\u0932\u093E \u092D\u094B\u092A\u093E\u0932 (\u092E.\u092A\u094D\u0930.) - 462043";

class PrintableValues : public ::testing::Test {
protected:
    void SetUp() override { pdfedit::set_unicode_font_file(OVN_UNICODE_FONT_FILE); }
    // AMissingFontIsNamedBeforeGenerate changes the path, so without this reset later tests would
    // run without the Devanagari font.
    void TearDown() override { pdfedit::set_unicode_font_file(OVN_UNICODE_FONT_FILE); }
    profiles::BidderRecord firm = profiles::bidder_record_from_text(
        profiles::parse_bidder_text_blob(fixtures::bidder_note()));
    // The label depends on the bidder type, so the expected text is built from the same lookup
    // instead of a fixed word.
    std::string address_label() const {
        return profiles::field_label_for_type("address", profiles::bidder_type(firm));
    }
};

TEST_F(PrintableValues, OnlyCharactersNoFontHoldsAreWarnedAbout) {
    struct Case {
        std::string address;
        std::vector<std::string> lines;  // a part of each expected line
    } cases[] = {
        {"House 12, Arera Colony, Bhopal \u2013 462016", {}},
        {HINDI_ADDRESS, {}},
        // Tamil and a private-use character are in neither font.
        {HINDI_ADDRESS + " \u0BA4\u0BAE\u0BBF\u0BB4\uE001",
         {": the characters \u0BA4 \u0BAE \u0BBF \u0BB4 \uE001 cannot be printed in the bid "
          "and will show as \"?\"."}},
    };
    for (const auto& c : cases) {
        firm["address"] = c.address;
        const auto lines = unprintable_value_lines(firm, {});
        ASSERT_EQ(lines.size(), c.lines.size()) << c.address;
        for (size_t i = 0; i < lines.size(); ++i) {
            // rfind with position 0 matches only at the start, so text after the expected part is
            // free to change.
            EXPECT_EQ(lines[i].rfind("WARNING: " + address_label() + c.lines[i], 0), 0u)
                << lines[i];
        }
    }
}

TEST_F(PrintableValues, DistrictAndLskNamesOfTheTickedRfpsAreChecked) {
    ReviewedRfp rfp;
    rfp.record.path = "/tender/RFP_SEHORE.pdf";
    rfp.record.district = "\u0938\u0940\u0939\u094B\u0930";
    rfp.record.lsk = "ASHTA \u0BA4";
    const auto lines = unprintable_value_lines(firm, {&rfp});
    // The Devanagari district gives no line; only the Tamil letter in the LSK does, and the line
    // names the file without its folder.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("WARNING: RFP_SEHORE.pdf: LSK: the characters \u0BA4 ", 0), 0u)
        << lines[0];
}

TEST_F(PrintableValues, AMissingFontIsNamedBeforeGenerate) {
    pdfedit::set_unicode_font_file("/nonexistent/Lohit-Devanagari.ttf");
    firm["address"] = HINDI_ADDRESS;
    ReviewState s;
    s.firm = firm;
    std::vector<std::string> warnings;
    for (const ReadinessLine& l : readiness_lines(s)) {
        if (l.style == "bad" && l.text.find("print") != std::string::npos) {
            warnings.push_back(l.text);
        }
    }
    // The missing font gets its own line, followed by the address that can no longer be printed.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("font fonts/Lohit-Devanagari.ttf is missing"), std::string::npos);
    EXPECT_EQ(
        warnings[1].rfind("WARNING: " + address_label() + ": the characters \u0917 \u094D", 0), 0u)
        << warnings[1];
}

}  // namespace
}  // namespace ovn::assembly
