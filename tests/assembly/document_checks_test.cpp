// The bidder's documents read against the profile.
#include <gtest/gtest.h>

#include "app/assembly/document_checks.h"
#include "app/assembly/readiness.h"
#include "app/assembly/review_inputs.h"
#include "app/profiles/bidder_text.h"
#include "assembly_fixtures.h"
#include "bid_fixtures.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using analysis::DocumentItem;

// Goes through the same text parser as a bidder's real note. Each call returns a new record, so a
// test may change its copy.
profiles::BidderRecord sample_bidder() {
    return profiles::bidder_record_from_text(profiles::parse_bidder_text_blob(fixtures::bidder_note()));
}

// Runs the whole review over a folder of files, so finding the files, telling their types and
// reading their text are tested along with the comparison. The progress callback does nothing.
std::vector<DocumentItem> reviewed_bidder_items(const std::string& prefix, const std::string& name) {
    ReviewState s;
    s.firm = sample_bidder();
    review_bidder(s, {testing::fixture_tree(prefix, name)}, [](int, const std::string&) {});
    return s.bidder_items;
}

bool has(const std::string& text, const std::string& needle) {
    return text.find(needle) != std::string::npos;
}

TEST(DocumentChecks, TheSampleBiddersOwnPapersGiveNoLine) {
    const auto items = reviewed_bidder_items("bid/bidder/", "doc_checks_matching");
    // Guards the next check: a review that found no files would give no lines either.
    ASSERT_GE(items.size(), 6u);
    EXPECT_EQ(document_check_lines(items, sample_bidder()), std::vector<std::string>{});
}

TEST(DocumentChecks, AnotherFirmsPapersGiveOneWarningEachNamingTheFile) {
    const auto items = reviewed_bidder_items("mixup/bidder/", "doc_checks_mixup");
    const auto lines = document_check_lines(items, sample_bidder());
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    // Finds the one line about a file. The ": " after the name keeps a file whose name merely
    // starts the same from matching. The count uses EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    auto line_of = [&](const std::string& file) {
        std::string found;
        int n = 0;
        for (const std::string& l : lines)
            if (l.starts_with("WARNING: " + file + ": ")) {
                found = l;
                ++n;
            }
        EXPECT_EQ(n, 1) << file;
        return found;
    };
    const std::string pan = line_of("PAN_Card.pdf");
    // Each warning has to show both sides, the value read from the paper and the one in the
    // profile, so that the user can tell which of them is wrong.
    EXPECT_TRUE(has(pan, "PAN AAKFV5521M") && has(pan, "ABCPS1234K")) << pan;
    const std::string worth = line_of("CA_Net_Worth.pdf");
    EXPECT_TRUE(has(worth, "Rs. 8,45,300.00") && has(worth, "Rs. 25,00,000.00")) << worth;
    const std::string head = line_of("Letterhead.pdf");
    EXPECT_TRUE(has(head, "\"VERMA TRADERS\"") && has(head, "\"Sharma Seva Services\"")) << head;

    // In the readiness check they are warnings; the profile is unchanged.
    ReviewState s;
    s.firm = sample_bidder();
    s.bidder_items = items;
    // A copy taken before the check, to show that a value read from a paper never replaces the one
    // in the profile.
    const profiles::BidderRecord before = s.firm;
    int bad = 0;
    // The state holds little beyond the bidder, so other lines may appear as well. Only bad lines
    // that name one of the three files are counted.
    for (const ReadinessLine& l : readiness_lines(s))
        if (l.style == "bad" && (has(l.text, "PAN_Card.pdf") || has(l.text, "CA_Net_Worth.pdf") ||
                                 has(l.text, "Letterhead.pdf")))
            ++bad;
    EXPECT_EQ(bad, 3);
    EXPECT_EQ(s.firm, before);
}

// Makes an item with its type already set and its text given, so only the comparison is tested.
// The path need not exist: the text comes from the item, and the path supplies the file name shown
// in the line.
DocumentItem item(const std::string& file, const char* type, const std::string& text) {
    DocumentItem i;
    i.path = "/bidder/" + file;
    i.type = type;
    i.text = text;
    i.source = analysis::SOURCE_BIDDER;
    return i;
}

TEST(DocumentChecks, EachValueAgainstTheProfile) {
    profiles::BidderRecord firm = sample_bidder();
    // The a.pdf rows need a known number. Only its last four digits, 4321, are compared, so a card
    // with the rest masked still matches.
    firm["aadhaar"] = "5678 1234 4321";
    struct Case {
        DocumentItem doc;
        std::string expected;  // "" none, else the start of the one line and a part of it
        std::string part;
    };
    using analysis::TYPE_AADHAAR;
    using analysis::TYPE_GST;
    using analysis::TYPE_MSME;
    using analysis::TYPE_NETWORTH;
    using analysis::TYPE_PAN;
    // Characters 3 to 12 of a GSTIN are the holder's PAN. The second row has the right PAN but
    // another registration, the third another PAN, and both still give a single line. For net
    // worth, 25 Lakh equals 25,00,000, and one matching amount among several years is enough. A
    // matching amount does not help when the certificate names another firm. Case, an "M/s." and
    // spaces around the hyphens of a Udyam number make no difference.
    const std::vector<Case> cases = {
        {item("g.pdf", TYPE_GST, "GSTIN: 23ABCPS1234K1Z9\nTrade name: Sharma Seva Services"), "", ""},
        {item("g.pdf", TYPE_GST, "GSTIN: 23ABCPS1234K2Z8"), "WARNING: g.pdf: ", "GSTIN 23ABCPS1234K2Z8"},
        // Another PAN's GSTIN: one line for the file, saying both.
        {item("g.pdf", TYPE_GST, "GSTIN 23AAKFV5521M1Z2"), "WARNING: g.pdf: ", "issued to PAN AAKFV5521M"},
        {item("u.pdf", TYPE_MSME, "UDYAM REGISTRATION CERTIFICATE\nUDYAM - MP - 45 - 0012345\n"
                                  "Name of Enterprise : M/s. SHARMA SEVA SERVICES"), "", ""},
        {item("u.pdf", TYPE_MSME, "UDYAM REGISTRATION CERTIFICATE\nUDYAM-MP-45-0099999\n"
                                  "Name of enterprise: Sharma Seva Services"),
         "WARNING: u.pdf: ", "shows UDYAM-MP-45-0099999, the profile's registration is UDYAM-MP-45-0012345"},
        {item("u.pdf", TYPE_MSME, "UDYAM-MP-45-0012345\nName of enterprise: Verma Traders\nType of enterprise: Micro"),
         "WARNING: u.pdf: ", "names the enterprise \"Verma Traders\""},
        {item("a.pdf", TYPE_AADHAAR, "Government of India\nXXXX XXXX 4321"), "", ""},
        {item("a.pdf", TYPE_AADHAAR, "Government of India\n1111 2222 9876"), "WARNING: a.pdf: ", "ends in 9876"},
        // A virtual ID is no Aadhaar number: nothing read.
        {item("a.pdf", TYPE_AADHAAR, "VID : 9123 4567 8901 4321"), "INFO: a.pdf: ", "the Aadhaar number could not be read"},
        {item("n.pdf", TYPE_NETWORTH, "The net worth of Sharma Seva Services is Rs. 25 Lakh only."), "", ""},
        {item("n.pdf", TYPE_NETWORTH, "Net worth 2023-24 Rs. 19,10,000.00 and 2024-25 Rs. 25,00,000.00 of "
                                      "Sharma Seva Services"), "", ""},
        {item("n.pdf", TYPE_NETWORTH, "We certify that M/s Verma Traders, Rewa, has a net worth of Rs. 25,00,000."),
         "WARNING: n.pdf: ", "is for \"Verma Traders\""},
        {item("n.pdf", TYPE_NETWORTH, "Net worth certificate of Sharma Seva Services. UDIN: 2541"),
         "INFO: n.pdf: ", "the net worth could not be read"},
        {item("p.pdf", TYPE_PAN, ""), "INFO: p.pdf: ", "the PAN could not be read (the file has no text)"},
        {item("p.pdf", TYPE_PAN, "Permanent Account Number\nabcps1234k"), "", ""},
        {item("other.pdf", analysis::TYPE_OTHER, "PAN AAKFV5521M"), "", ""},
    };
    for (const Case& c : cases) {
        const auto lines = document_check_lines({c.doc}, firm);
        if (c.expected.empty()) {
            EXPECT_TRUE(lines.empty()) << c.doc.text << "\n" << ::testing::PrintToString(lines);
            continue;
        }
        // A value that disagrees gives a WARNING, a value that could not be read an INFO. This has
        // to be an ASSERT, since lines[0] is used next.
        ASSERT_EQ(lines.size(), 1u) << c.doc.text << "\n" << ::testing::PrintToString(lines);
        EXPECT_TRUE(lines[0].starts_with(c.expected)) << lines[0];
        EXPECT_TRUE(has(lines[0], c.part)) << lines[0];
    }

    // Nothing to compare with: no line.
    profiles::BidderRecord bare = profiles::empty_bidder_record();
    // Both texts hold readable values that differ from the sample profile's, so the silence here
    // comes from the empty profile and not from a failed reading.
    EXPECT_TRUE(document_check_lines({item("p.pdf", TYPE_PAN, "AAKFV5521M"),
                                      item("a.pdf", TYPE_AADHAAR, "XXXX XXXX 9876")},
                                     bare)
                    .empty());
}

TEST(DocumentChecks, ValuesReadFromText) {
    // The repeat in small letters is folded into the first hit. The PAN inside the GSTIN and the
    // one with a letter stuck to its front are not taken, as a PAN must stand alone.
    EXPECT_EQ(detail::pans_in("PAN: ABCPS1234K, GSTIN 23ABCPS1234K1Z9, again abcps1234k, XABCPS1234K"),
              (std::vector<std::string>{"ABCPS1234K"}));
    // The second number has Y where the fourteenth character must be Z.
    EXPECT_EQ(detail::gstins_in("GSTIN: 23ABCPS1234K1Z9 / 23ABCPS1234K1Y9"),
              (std::vector<std::string>{"23ABCPS1234K1Z9"}));
    // Spaces are accepted and turned into hyphens. The second number ends in eight digits instead
    // of seven and is dropped, not cut to fit.
    EXPECT_EQ(detail::udyam_numbers_in("Udyam Registration Number UDYAM MP 45 0012345; UDYAM-MP-45-00123456"),
              (std::vector<std::string>{"UDYAM-MP-45-0012345"}));
    // Twelve places, masked or split by hyphens, give their last four digits. The sixteen digits
    // of the VID give nothing, although they contain groups of four.
    EXPECT_EQ(detail::aadhaar_last_fours_in("XXXX XXXX 4321\n1234-5678-9012\nVID 1111 2222 3333 4444"),
              (std::vector<std::string>{"4321", "9012"}));
    auto rupees = [](const std::string& t) {
        std::vector<std::string> out;
        for (const profiles::Money& m : detail::rupee_amounts_in(t))
            out.push_back(m.to_string());
        return out;
    };
    // 1.5 crore is 1.5 * 10,000,000 and 12 lakhs is 12 * 100,000. Indian grouping such as 8,45,300
    // is read by dropping the commas, and an amount of zero is left out.
    EXPECT_EQ(rupees("Rs. 8,45,300/- and INR 1.5 crore, \xE2\x82\xB9 12 lakhs; Rs.0"),
              (std::vector<std::string>{"845300.00", "15000000.00", "1200000.00"}));
    // The key lets two spellings of a firm's name compare equal: "M/s." goes, "&" becomes AND,
    // "Pvt. Ltd." is written out, and case, dots and spaces no longer count.
    EXPECT_EQ(detail::name_key("M/s. Sharma & Sons Pvt. Ltd."), "SHARMAANDSONSPRIVATELIMITED");
}

}  // namespace
}  // namespace ovn::assembly
