/*
 * Checks the three ways between a bidder record and a plain text note: reading a note, writing a
 * record as a note, and merging a note into a stored record. parse_bidder_text_blob picks out
 * labelled lines, a header with the names, an amount and a run of unlabelled location lines, and
 * counts the login and UDIN lines it leaves out. bidder_profile_to_text writes the same grammar,
 * so one test feeds its output back to the parser. merge_bidder_text takes a parse result and
 * reports which fields the note filled and which of them changed the record. The type passed to
 * the parser matters throughout, as it applies when the note has no type line.
 */
#include "app/profiles/bidder_text.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "app/profiles/money.h"

namespace ovn::profiles {
namespace {

using Json = nlohmann::ordered_json;

// Returns a std::string, so a comparison with a literal is by characters and not by pointer.
std::string text_of(const BidderRecord& r, const char* key) {
    return field_text(r, key);
}

// The nine lines after GUMASTA have no labels and are told apart by position: state, division,
// district, tehsil, block, locality, gram panchayat, address and PIN. "Bhopal" stands there twice,
// once for the division and once for the district, so removing or moving a line shifts the values
// after it.
const char* const REAL_NOTE =
    "M/S SHARMA ENTERPRISES (RAJESH SHARMA S/O. RAMESH SHARMA) 05.08.1985\r\n"
    "Bidder Type: Sole Proprietor\r\n"
    "PAN: abcde1234f\r\n"
    "AADHAAR : 1234 5678 9012\r\n"
    "GST: 23ABCDE1234F1Z5\r\n"
    "Email: sharma.ent@gmail.com\r\n"
    "Mob: 9876543210\r\n"
    "MPT ID: sharma_ent\r\n"
    "MPT PW: Secret@123\r\n"
    "CIL ID - none\r\n"
    "Profile: sharma123\r\n"
    "portal Password is Tiger@99\r\n"
    "UDIN: 23123456ABCDEFGH1234\r\n"
    "\r\n"
    "Rs. 15,00,000/-\r\n"
    "(Fifteen Lakh Only)\r\n"
    "Udyam UDYAM-MP-12-0012345 dated 01.04.2021\r\n"
    "GUMASTA: MP-1234567890\r\n"
    "Madhya Pradesh\r\n"
    "Bhopal\r\n"
    "Bhopal\r\n"
    "Huzur\r\n"
    "Phanda\r\n"
    "Kolar\r\n"
    "Kolar GP\r\n"
    "H.No. 12, Kolar Road, Near Sai Temple, Bhopal 462042\r\n"
    "462042\r\n";

TEST(BidderTextImport, RealNoteWithPortalLogins) {
    const BidderTextResult r = parse_bidder_text_blob(REAL_NOTE);
    // The five are MPT ID, MPT PW, CIL ID, Profile and the portal password line. "CIL ID - none"
    // counts although it has no colon and holds no login.
    EXPECT_EQ(r.ignored_credentials, 5);
    EXPECT_EQ(r.ignored_udin, 1);
    // The whole record is searched as one string, so a login that ended up in an unexpected field
    // is caught too.
    const std::string all = r.fields.dump();
    for (const char* secret :
         {"sharma_ent", "Secret@123", "sharma123", "Tiger@99", "23123456ABCDEFGH1234"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;

    const BidderRecord& f = r.fields;
    EXPECT_EQ(text_of(f, "constitution"), "Proprietorship");
    EXPECT_EQ(text_of(f, "firm_name"), "M/S SHARMA ENTERPRISES");
    EXPECT_EQ(text_of(f, "proprietor_name"), "RAJESH SHARMA");
    EXPECT_EQ(text_of(f, "father_name"), "RAMESH SHARMA");
    // Dates are stored with slashes whatever separator the note uses.
    EXPECT_EQ(text_of(f, "dob"), "05/08/1985");
    EXPECT_EQ(text_of(f, "pan"), "ABCDE1234F");
    EXPECT_EQ(text_of(f, "aadhaar"), "123456789012");
    EXPECT_EQ(text_of(f, "gstin"), "23ABCDE1234F1Z5");
    EXPECT_EQ(text_of(f, "email"), "sharma.ent@gmail.com");
    EXPECT_EQ(text_of(f, "mobile"), "9876543210");
    EXPECT_EQ(money_decimal(f["net_worth"]).to_string(), "1500000.00");  // "/-" read as the amount
    // Registrations are collected into one field, one per line in the order of the note. The Udyam
    // line gains the "MSME-" prefix and its "dated" becomes "Dt.".
    EXPECT_EQ(text_of(f, "entity_regs"),
              "MSME-UDYAM-MP-12-0012345 Dt.01/04/2021\nGUMASTA-MP-1234567890");
    EXPECT_EQ(text_of(f, "state"), "Madhya Pradesh");
    EXPECT_EQ(text_of(f, "division"), "Bhopal");
    EXPECT_EQ(text_of(f, "district"), "Bhopal");
    EXPECT_EQ(text_of(f, "tehsil"), "Huzur");
    EXPECT_EQ(text_of(f, "block"), "Phanda");
    EXPECT_EQ(text_of(f, "locality"), "Kolar");
    EXPECT_EQ(text_of(f, "gram_panchayat"), "Kolar GP");
    EXPECT_EQ(text_of(f, "address"), "H.No. 12, Kolar Road, Near Sai Temple, Bhopal 462042");
    EXPECT_EQ(text_of(f, "pin"), "462042");
    // The note has no PLACE line, so the place is put together from the locality and "Bhopal".
    EXPECT_EQ(text_of(f, "place"), "Kolar, Bhopal");
    // Field order of the panel
    std::vector<std::string> keys;
    for (const auto& [k, v] : f.items())
        keys.push_back(k);
    EXPECT_EQ(keys.front(), "constitution");
    // entity_regs comes after place here, because it is one of the record's keys outside the
    // panel's list.
    EXPECT_EQ(keys.back(), "entity_regs");
}

TEST(BidderTextImport, HeaderForms) {
    // The same header is read twice below, and the type passed in decides which name becomes
    // firm_name.
    const char* header = "FIRM (PERSON S/O. FATHER) 01.02.1980\n";
    BidderTextResult prop = parse_bidder_text_blob(header, "Proprietorship");
    EXPECT_EQ(text_of(prop.fields, "firm_name"), "FIRM");
    EXPECT_EQ(text_of(prop.fields, "proprietor_name"), "PERSON");
    EXPECT_EQ(text_of(prop.fields, "father_name"), "FATHER");
    EXPECT_EQ(text_of(prop.fields, "dob"), "01/02/1980");

    BidderTextResult ind = parse_bidder_text_blob(header, "Individual");
    EXPECT_EQ(text_of(ind.fields, "constitution"), "Individual");
    // For an individual the person is the bidder, so PERSON goes into both name fields and FIRM is
    // dropped.
    EXPECT_EQ(text_of(ind.fields, "firm_name"), "PERSON");
    EXPECT_EQ(text_of(ind.fields, "proprietor_name"), "PERSON");

    BidderTextResult person =
        parse_bidder_text_blob("Ram Kumar W/O Shyam Lal 1-2-1990", "Individual");
    EXPECT_EQ(text_of(person.fields, "firm_name"), "Ram Kumar");
    EXPECT_EQ(text_of(person.fields, "father_name"), "Shyam Lal");
    // One-digit days and months are padded, so 1-2-1990 becomes 01/02/1990.
    EXPECT_EQ(text_of(person.fields, "dob"), "01/02/1990");
    EXPECT_EQ(text_of(person.fields, "constitution"), "Individual");

    // No S/O, D/O or W/O with a date: no name at all.
    BidderTextResult plain =
        parse_bidder_text_blob("BIDDER TYPE: Partnership\nSharma Traders\nPAN: ABCDE1234F");
    // Absence is tested with contains(), which tells a field that was not read from one read as
    // empty.
    EXPECT_FALSE(plain.fields.contains("firm_name"));
    EXPECT_EQ(text_of(plain.fields, "constitution"), "Partnership Firm");
    // The header is looked for in the first eight lines only.
    std::string late;
    // Eight filler lines push the header to the ninth line, one past the part that is searched.
    for (int i = 0; i < 8; ++i)
        late += "PAN: X\n";
    late += "FIRM (PERSON S/O. FATHER) 01.02.1980\n";
    EXPECT_FALSE(parse_bidder_text_blob(late).fields.contains("firm_name"));
}

TEST(BidderTextImport, ValueShapes) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;  // nullptr: not read
    };
    // Each text is a whole note, so a row shows the label and the shape of the value together. An
    // unbroken run of 16 digits gives its first 12 as aadhaar, but the same digits in groups of
    // four give nothing, and hyphens are not accepted. A mobile number starting with 5 is refused
    // and one starting with 6 is read. The PIN may come out of an address line. CONSTITUTION is
    // not a label for the type, so "Trust" is passed over.
    const Case cases[] = {
        {"PAN: abcde1234f", "pan", "ABCDE1234F"},
        {"PAN: ABCDE1234", "pan", nullptr},
        {"PAN: ABCDE1234\nPAN: ZZZZZ9999Z", "pan", "ZZZZZ9999Z"},  // first line of the right shape
        {"Aadhar: 1234 5678 9012", "aadhaar", "123456789012"},
        {"AADHAAR: 1234567890123456", "aadhaar", "123456789012"},
        {"AADHAAR: 1234 5678 9012 3456", "aadhaar", nullptr},
        {"AADHAAR: 1234-5678-9012", "aadhaar", nullptr},
        {"GSTIN: 23abcde1234f1z5", "gstin", "23ABCDE1234F1Z5"},
        {"E-mail: a.b@c.in", "email", "a.b@c.in"},
        {"EMAIL: not an address", "email", nullptr},
        {"Phone: 5876543210", "mobile", nullptr},
        {"MOBILE: 6876543210", "mobile", "6876543210"},
        {"TELEPHONE: 0755 2345678", "telephone", "0755 2345678"},
        {"ADDRESS:   12,   MG Road ", "address", "12, MG Road"},
        {"ENTITY REG NO: ABC/123", "entity_reg_manual_no", "ABC/123"},
        {"ENTITY REG DATE: 1.2.2020", "entity_reg_manual_date", "01/02/2020"},
        {"PLACE: Sehore", "place", "Sehore"},
        {"ADD: Bhopal 462001 MP", "pin", "462001"},
        {"Type: Pvt Ltd Company", "constitution", "Company / Corporate Body"},
        {"CONSTITUTION: Trust", "constitution", "Proprietorship"},
    };
    for (const auto& c : cases) {
        const BidderTextResult r = parse_bidder_text_blob(c.text);
        if (c.value) {
            EXPECT_EQ(text_of(r.fields, c.key), c.value) << c.text;
        } else {
            EXPECT_FALSE(r.fields.contains(c.key)) << c.text;
        }
    }
    // With the CONSTITUTION line passed over, the type given by the caller stays.
    EXPECT_EQ(
        text_of(parse_bidder_text_blob("CONSTITUTION: Trust", "Society").fields, "constitution"),
        "Society");
    // A type from the caller that is not a known one falls back to the default.
    EXPECT_EQ(text_of(parse_bidder_text_blob("", "Nonsense").fields, "constitution"),
              "Proprietorship");
}

TEST(BidderTextImport, NetWorthLines) {
    struct Case {
        const char* text;
        const char* amount;  // nullptr: none
    };
    // The limits show in pairs: 99999 is refused and 100000 read, 1000000000 read and 2000000000
    // refused. "12,34,56" would be 123456 without its commas and so within the limits; it is
    // refused for its grouping, as the last group has two digits.
    const Case cases[] = {
        {"15,00,000.00", "1500000.00"},
        {"99999", nullptr},
        {"2000000000", nullptr},
        {"1000000000", "1000000000.00"},
        {"100000", "100000.00"},
        {"462042\n15,00,000", "462042.00"},  // a bare PIN line before the amount wins
        {"Net worth: 15,00,000", nullptr},   // a line with ":" is never an amount
        {"\xE2\x82\xB9 25,00,000", "2500000.00"},
        {"Rs 1,00,000/-", "100000.00"},
        {"12,34,56", nullptr},
    };
    for (const auto& c : cases) {
        const BidderTextResult r = parse_bidder_text_blob(c.text);
        if (c.amount) {
            // This has to be an ASSERT: r is const, and indexing a const JSON object by an absent
            // key is undefined, so the lines below must not run without it.
            ASSERT_TRUE(r.fields.contains("net_worth")) << c.text;
            // The amount is stored as a number, not as text. The comparison goes through
            // money_decimal, which gives two decimal places.
            EXPECT_TRUE(r.fields["net_worth"].is_number()) << c.text;
            EXPECT_EQ(money_decimal(r.fields["net_worth"]).to_string(), c.amount) << c.text;
        } else {
            EXPECT_FALSE(r.fields.contains("net_worth")) << c.text;
        }
    }
}

TEST(BidderTextImport, CredentialAndUdinLinesAreCounted) {
    const BidderTextResult r = parse_bidder_text_blob(
        "PAN: ABCDE1234F\nMPT ID: abc\nmy PASSWORD: x\nUDIN : 123\nProfile: something\n"
        "NCL Vendor Code 1234\neTender eProc PW: y\npw: z\npassword");
    // Of the nine lines one is the PAN and one the UDIN; the other seven count as credentials. A
    // label in the middle of a line, small letters and a bare "password" with no value are all
    // recognised, and a line counts once even if several of its words match.
    EXPECT_EQ(r.ignored_credentials, 7);
    EXPECT_EQ(r.ignored_udin, 1);
    EXPECT_EQ(text_of(r.fields, "pan"), "ABCDE1234F");
    // The ignored lines leave no keys behind, not even empty ones.
    EXPECT_EQ(r.fields.size(), 2u);  // constitution and PAN
}

TEST(BidderTextImport, AnyEncodingNeverFails) {
    // UTF-8 with a byte-order mark and an invalid byte
    const BidderTextResult bom =
        parse_bidder_text_blob("\xEF\xBB\xBFPAN: ABCDE1234F\nADD: Bho\xFFpal\n");
    // The byte-order mark stands directly before the label, so the PAN is found just if the mark
    // is removed first.
    EXPECT_EQ(text_of(bom.fields, "pan"), "ABCDE1234F");
    // The byte that is not valid UTF-8 becomes U+FFFD, and the rest of the line is kept.
    EXPECT_EQ(text_of(bom.fields, "address"), "Bho\xEF\xBF\xBDpal");
    // UTF-16 little endian with its byte-order mark, as Windows editors save
    std::string utf16 = "\xFF\xFE";
    // For ASCII the low byte is the character and the high byte is zero. The text therefore
    // contains zero bytes and has to be passed as a std::string, since a C string would end at the
    // first of them.
    for (char c : std::string("PAN: ABCDE1234F\r\nPLACE: Indore\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const BidderTextResult wide = parse_bidder_text_blob(utf16);
    EXPECT_EQ(text_of(wide.fields, "pan"), "ABCDE1234F");
    EXPECT_EQ(text_of(wide.fields, "place"), "Indore");
    // Binary rubbish and lone carriage returns
    std::string junk;
    // 37 is odd, so i * 37 runs through all 256 byte values before it repeats; 4096 bytes hold
    // each value 16 times, line ends and zero bytes included.
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 37) & 0xFF);
    // The lone carriage returns must count as line ends, or the PAN label would not start a line
    // of its own.
    const BidderTextResult rubbish = parse_bidder_text_blob(junk + "\rPAN: ABCDE1234F\r");
    EXPECT_EQ(text_of(rubbish.fields, "pan"), "ABCDE1234F");
}

// The shared record of the export and merge tests. It starts from the empty record, so keys not
// set here still exist. The double space in firm_name, the empty aadhaar and the untidy
// entity_regs are relied on by the expected strings below, so changing them means changing those
// as well.
BidderRecord full_record() {
    BidderRecord r = empty_bidder_record();
    r["constitution"] = "Partnership Firm";
    r["firm_name"] = "Sharma  Traders";
    r["proprietor_name"] = "Anil Sharma";
    r["father_name"] = "R K Sharma";
    r["dob"] = "05/08/1985";
    r["pan"] = "ABCDE1234F";
    r["aadhaar"] = "";
    r["gstin"] = "23ABCDE1234F1Z5";
    r["email"] = "a@b.in";
    r["mobile"] = "9876543210";
    r["address"] = "12, MG Road, Bhopal";
    r["state"] = "Madhya Pradesh";
    r["district"] = "Bhopal";
    r["locality"] = "Kolar";
    r["pin"] = "462042";
    // Goes through money_decimal, so the 75 paise start from an exact decimal before they become a
    // JSON number.
    r["net_worth"] = money_json(money_decimal("2500000.75"));
    r["place"] = "Bhopal";
    r["entity_regs"] = "MSME-UDYAM-MP-12-0012345 Dt.01/04/2021\n\n  GSTN-23ABCDE1234F1Z5 ";
    r["entity_reg_manual_no"] = "REG/77";
    r["entity_reg_manual_date"] = "01/04/2021";
    return r;
}

TEST(BidderTextExport, WritesTheGrammar) {
    // A field without a value, such as aadhaar, gets no labelled line. The location block at the
    // end cannot leave lines out, because the import reads it by position: "-" holds the place of
    // the empty division, tehsil, block and gram panchayat. Without them Bhopal would move from
    // district to division.
    EXPECT_EQ(bidder_profile_to_text(full_record()),
              "BIDDER TYPE: Partnership Firm\n"
              "Sharma Traders (Anil Sharma S/O. R K Sharma) 05/08/1985\n"
              "PAN: ABCDE1234F\n"
              "GST: 23ABCDE1234F1Z5\n"
              "EMAIL: a@b.in\n"
              "MOB: 9876543210\n"
              "ADD: 12, MG Road, Bhopal\n"
              "ENTITY REG NO: REG/77\n"
              "ENTITY REG DATE: 01/04/2021\n"
              "PLACE: Bhopal\n"
              "\n"
              "25,00,000.75\n"
              "(Twenty Five Lakh and Seventy Five Paise Only)\n"
              "\n"
              "MSME-UDYAM-MP-12-0012345 Dt.01/04/2021\n"
              "GSTN-23ABCDE1234F1Z5\n"
              "\n"
              "Madhya Pradesh\n-\nBhopal\n-\n-\nKolar\n-\n12, MG Road, Bhopal\n462042\n");

    BidderRecord ind = empty_bidder_record();
    ind["constitution"] = "Individual";
    ind["firm_name"] = "Ram Kumar";
    ind["father_name"] = "Shyam Lal";
    ind["dob"] = "01/02/1990";
    // This record has no amount, no registrations and no location, so those blocks are left out
    // together with the blank lines between them.
    EXPECT_EQ(bidder_profile_to_text(ind),
              "BIDDER TYPE: Individual\nRam Kumar S/O. Shyam Lal 01/02/1990\n");
    ind["dob"] = "";
    // Without a date the "S/O." part goes too, although father_name is still set.
    EXPECT_EQ(bidder_profile_to_text(ind), "BIDDER TYPE: Individual\nRam Kumar\n");
    EXPECT_EQ(bidder_profile_to_text(Json::object()), "BIDDER TYPE: Proprietorship\n");
}

TEST(BidderTextExport, ReadsBackItsOwnText) {
    const BidderRecord original = full_record();
    // No type is passed in, so the constitution has to come from the exported BIDDER TYPE line.
    const BidderTextResult back = parse_bidder_text_blob(bidder_profile_to_text(original));
    // No line that the export writes may look like a login to the parser, or its value would be
    // lost on the way back.
    EXPECT_EQ(back.ignored_credentials, 0);
    for (const char* key : {"constitution", "proprietor_name", "father_name", "dob", "pan", "gstin",
                            "email", "mobile", "address", "state", "district", "locality", "pin",
                            "place", "entity_reg_manual_no", "entity_reg_manual_date"}) {
        EXPECT_EQ(text_of(back.fields, key), text_of(original, key)) << key;
    }
    // The round trip is not exact: the double space of the stored name is gone after the export.
    EXPECT_EQ(text_of(back.fields, "firm_name"), "Sharma Traders");
    // Compared as decimals, so the check is on the amount and not on how JSON holds the number.
    EXPECT_EQ(money_decimal(back.fields["net_worth"]), money_decimal(original["net_worth"]));
    for (const char* key : {"division", "tehsil", "block", "gram_panchayat"})
        EXPECT_EQ(text_of(back.fields, key), "-") << key;  // the export's placeholder
    // The blank line and the outer spaces of the stored text do not survive either, so this is
    // compared with the tidied form and not with the original.
    EXPECT_EQ(text_of(back.fields, "entity_regs"),
              "MSME-UDYAM-MP-12-0012345 Dt.01/04/2021\nGSTN-23ABCDE1234F1Z5");
}

TEST(BidderTextImport, WholeRecordForTheCommandLine) {
    // The note names a person and a GST number, but the checks below find proprietor_name and
    // gstin empty: bidder_record_from_text applies the rules for an individual after the parse.
    BidderRecord ind = bidder_record_from_text(
        parse_bidder_text_blob("BIDDER TYPE: Individual\nRam Kumar S/O Shyam Lal 01.02.1990\n"
                               "GST: 23ABCDE1234F1Z5"));
    EXPECT_EQ(text_of(ind, "firm_name"), "Ram Kumar");
    EXPECT_EQ(text_of(ind, "proprietor_name"), "");
    EXPECT_EQ(text_of(ind, "gstin"), "");
    // The parser returns just the keys it read, while this call returns the full set.
    EXPECT_EQ(ind.size(), 25u);
    BidderRecord prop = bidder_record_from_text(parse_bidder_text_blob("PAN: ABCDE1234F"));
    EXPECT_EQ(text_of(prop, "constitution"), "Proprietorship");
    // The note has no amount, so net_worth is the numeric default and not an empty string.
    EXPECT_TRUE(prop["net_worth"].is_number());
}

// Import over a stored record keeps every field the note does not carry.
TEST(BidderTextMergeTest, OnlyTheFieldsTheNoteCarriesChange) {
    const BidderRecord stored = full_record();
    struct Case {
        const char* note;
        // "filled" names the fields the note supplied, and "changed" those whose value in the
        // record is now different.
        std::vector<std::string> filled;
        std::vector<std::string> changed;
    };
    // In the first row the PAN equals the stored one, so it is filled but not changed. In the
    // second row nothing differs: there is still a merge, with an empty "changed" list.
    const std::vector<Case> cases = {
        {"PAN: ABCDE1234F\nMOB: 9123456789\n", {"pan", "mobile"}, {"mobile"}},
        {"PAN: ABCDE1234F\nMOB: 9876543210\n", {"pan", "mobile"}, {}},
        {"EMAIL: new@firm.in\nPLACE: Sehore\n", {"email", "place"}, {"email", "place"}},
        {"ENTITY REG NO: REG/99\n", {"entity_reg_manual_no"}, {"entity_reg_manual_no"}},
        {"Udyam UDYAM-MP-12-0099999 dated 02.05.2022\n",
         {"entity_regs"},
         {"entity_regs"}},
        {"30,00,000\n", {"net_worth"}, {"net_worth"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        // The stored type is passed to the parser. With the default instead, a note that has no
        // type line would be read as one from a proprietorship.
        const auto merge =
            merge_bidder_text(stored, parse_bidder_text_blob(c.note, bidder_type(stored)));
        // The optional is dereferenced from here on, so the test has to stop if it is empty.
        ASSERT_TRUE(merge.has_value());
        EXPECT_EQ(merge->filled, c.filled);
        EXPECT_EQ(merge->changed, c.changed);
        // The reported list must agree with a separate comparison of the two records.
        EXPECT_EQ(changed_fields(stored, merge->record), c.changed);
        for (const auto& [key, value] : stored.items()) {
            if (std::find(c.changed.begin(), c.changed.end(), key) == c.changed.end()) {
                // Compares the stored values as they are, so the double space in firm_name must
                // survive a merge that does not touch it.
                EXPECT_EQ(merge->record[key], value) << key;
            }
        }
    }
}

TEST(BidderTextMergeTest, TypeFromTheNoteAndTheTypeRules) {
    const BidderRecord stored = full_record();  // a partnership firm
    const auto individual = merge_bidder_text(
        stored, parse_bidder_text_blob("BIDDER TYPE: Individual\nMOB: 9123456789\n",
                                       bidder_type(stored)));
    ASSERT_TRUE(individual.has_value());
    EXPECT_EQ(text_of(individual->record, "constitution"), "Individual");
    // proprietor_name and gstin are not in the note. They change because the new type has no use
    // for them, so "changed" can name fields that the note did not fill.
    EXPECT_EQ(individual->changed,
              (std::vector<std::string>{"constitution", "proprietor_name", "gstin", "mobile"}));
    // The change of type leaves the firm name alone, with its spacing.
    EXPECT_EQ(text_of(individual->record, "firm_name"), "Sharma  Traders");

    // Without a type line the record's own type stays.
    const auto same_type = merge_bidder_text(
        stored, parse_bidder_text_blob("MOB: 9123456789\n", bidder_type(stored)));
    ASSERT_TRUE(same_type.has_value());
    EXPECT_EQ(text_of(same_type->record, "constitution"), "Partnership Firm");
}

TEST(BidderTextMergeTest, NothingUsableIsNoMerge) {
    // A type line alone is not enough for a merge, nor is a PAN that is one character short or a
    // note with nothing but logins. The empty result lets a caller tell such a note from one that
    // was read but matched the stored values.
    for (const char* note : {"", "BIDDER TYPE: Society\n", "PAN: ABCDE1234\n", "hello\n",
                             "MPT ID: someone\nMPT PW: secret\n"}) {
        EXPECT_FALSE(merge_bidder_text(full_record(), parse_bidder_text_blob(note)).has_value())
            << note;
    }
}

}  // namespace
}  // namespace ovn::profiles
