/*
 * Checks how the text of a tender cover becomes an RfpRecord: reference, NIT number, date,
 * district, LSK name, category, and the template and review flags. Most tests give parse_rfp a
 * short string, often built by cover(), which puts the varying lines between a fixed heading and a
 * fixed issuer block. Others call the helpers for single steps, such as clean_lsk_name,
 * reject_placeholder and clean_reference, so a broken step shows up apart from the whole parse.
 * The last two tests run analyse_document on fixture PDFs and check the document type together
 * with the record. No test leaves state behind for another, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis_fixtures.h"
#include "app/analysis/analyse_document.h"
#include "app/analysis/pdf_text.h"
#include "app/analysis/rfp_record.h"

namespace ovn::analysis {
namespace {

// A cover in the usual order; `middle` holds the lines that vary.
std::string cover(const std::string& middle, const std::string& district = "SATNA") {
    // The fixed lines affect the results. The heading ends with a line break, so the first line of
    // `middle` sits directly under it, and the issuer block supplies a district, so a case that
    // does not pass one still parses as SATNA.
    return "REQUEST FOR PROPOSAL\nFOR SELECTION OF OPERATOR FOR\nLOK SEVA KENDRA\n" + middle +
           "\nIssuer- Secretary\nDistrict e-Governance Society, " + district +
           "\nMadhya Pradesh\nPhone: 07672-250000";
}

// The reference is broken up by spaces and shares its line with the date, so it has to end at the
// DATE label. "125 0969 /RAMPUR/2026" closes up to "1250969/RAMPUR/2026", and "12 .03.2026" to
// "12.03.2026".
TEST(ParseRfp, ReferenceAndDateOnOneLine) {
    const RfpRecord r = parse_rfp(cover("AT - BARGAWAN\nNIT No: 45/DeGS/2026\nREF NUMBER: 125 0969 "
                                        "/RAMPUR/2026 DATE: 12 .03.2026"),
                                  "/t/a.pdf");
    EXPECT_EQ(r.path, "/t/a.pdf");
    EXPECT_EQ(r.ref_no, "1250969/RAMPUR/2026");
    EXPECT_EQ(r.nit_no, "45/DeGS/2026");
    EXPECT_EQ(r.rfp_date, "12.03.2026");
    EXPECT_EQ(r.district, "SATNA");
    EXPECT_EQ(r.lsk, "BARGAWAN");
    EXPECT_FALSE(r.is_template);
    EXPECT_FALSE(r.ref_needs_review);
}

TEST(ParseRfp, DateOnTheNextLine) {
    const RfpRecord r =
        parse_rfp(cover("AT - BARGAWAN\nREF NUMBER: - 2211/LSK/2026\nDATE : 05/01/2026"), "p");
    // The ": -" after the label is punctuation and does not become part of the reference.
    EXPECT_EQ(r.ref_no, "2211/LSK/2026");
    // A numeric date keeps its own separators; slashes are not turned into dots.
    EXPECT_EQ(r.rfp_date, "05/01/2026");
}

TEST(ParseRfp, DateFallbacks) {
    // A DATE label far below the reference is found in the cover, then in the flat text.
    EXPECT_EQ(
        parse_rfp(cover("REF NUMBER: 7/2026\n" + std::string(60, '\n') + "Date: 1-2-2026"), "p")
            .rfp_date,
        "1-2-2026");
    // Spaces around the dots are removed, so "3 . 4 . 2026" gives "3.4.2026".
    EXPECT_EQ(parse_rfp("no cover phrase here\nDate 3 . 4 . 2026", "p").rfp_date, "3.4.2026");
    // Without a date label the field stays empty: neither the year inside "7/2026" nor the digits
    // of the issuer's phone number may be taken for a date.
    EXPECT_EQ(parse_rfp(cover("REF NUMBER: 7/2026"), "p").rfp_date, "");
}

TEST(ParseRfp, ReferenceFallbacks) {
    // "Tender Ref No." serves as a label too, and the underscores inside the value are kept.
    EXPECT_EQ(parse_rfp("Tender Ref No. : 2026_DEGS_55 DATE: 01.01.2026", "p").ref_no,
              "2026_DEGS_55");
    const RfpRecord r =
        parse_rfp("REQUEST FOR PROPOSAL NIT No/Ref No.- 44 / LSK / 2026 Date: 09.02.2026", "p");
    // The combined label "NIT No/Ref No.-" fills both fields with the same value, after the spaces
    // around the slashes are dropped.
    EXPECT_EQ(r.ref_no, "44/LSK/2026");
    EXPECT_EQ(r.nit_no, "44/LSK/2026");
    EXPECT_EQ(r.rfp_date, "09.02.2026");
}

TEST(ParseRfp, LskNameWordings) {
    struct Case {
        const char* lines;
        const char* lsk;
    };
    // Each row becomes the middle of cover(). Office words such as TEHSIL and KARYALAYA are
    // dropped, and the name is cut where the district begins. "(URBAN)" in brackets goes, while
    // the split "UR BAN" without brackets is joined and stays in the name.
    const Case cases[] = {
        {"LOK SEVA KENDRA, TARANA\nAT - TEHSIL PARISAR", "TARANA"},  // the heading wins over AT -
        {"AT - BARGAWAN", "BARGAWAN"},
        {"AT \xE2\x80\x93 B ARGAWAN", "BARGAWAN"},  // en dash, split initial
        {"AT - TEHSIL RAMPUR BAGHELAN DISTRICT SATNA M.P.", "RAMPUR BAGHELAN"},
        {"AT - TEHSIL OFFICE, HANDIA. DIST. HARDA (M.P.)", "HANDIA"},
        {"AT - KOTWALI (URBAN)", "KOTWALI"},
        {"AT - KARYALAYA - SEHORE UR BAN", "SEHORE URBAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_rfp(cover(c.lines), "p").lsk, c.lsk) << c.lines;
    // "at -" inside a sentence is an AT - line too: it runs to the end of the line.
    EXPECT_EQ(
        parse_rfp("Selection of operator for Lok Seva Kendra at - Raisen (Urban)\nnext", "p").lsk,
        "Raisen");
    // With no comma after the heading, the name is the text up to the next label, so both words
    // before "NIT No" are kept.
    EXPECT_EQ(parse_rfp("LOK SEVA KENDRA GOHAD CHOURAHA NIT No 4", "p").lsk, "GOHAD CHOURAHA");
}

TEST(ParseRfp, CleanLskNameSteps) {
    // A single capital standing before a capitalised word is taken as a split initial and joined
    // to it.
    EXPECT_EQ(clean_lsk_name("B ARGAWAN"), "BARGAWAN");
    EXPECT_EQ(clean_lsk_name("b argawan"), "b argawan");  // step 2 is case-sensitive
    EXPECT_EQ(clean_lsk_name("TEHSIL RAMPUR BAGHELAN DISTRICT SATNA M.P."), "RAMPUR BAGHELAN");
    // The part from "DIST." onwards goes, then the office words, and the punctuation left at the
    // ends is trimmed, leaving "HANDIA".
    EXPECT_EQ(clean_lsk_name("TEHSIL OFFICE, HANDIA. DIST. HARDA (M.P.)"), "HANDIA");
    EXPECT_EQ(clean_lsk_name("NAGDA (URBAN)"), "NAGDA");
    // The bracketed part is removed only when a name remains beside it; here it is the whole value
    // and stays.
    EXPECT_EQ(clean_lsk_name("(URBAN)"), "(URBAN)");
    // The state abbreviation is recognised without its dots as well.
    EXPECT_EQ(clean_lsk_name("MHOW M P"), "MHOW");
    // A value made only of punctuation ends up empty, which is how a missing name is reported.
    EXPECT_EQ(clean_lsk_name(" , - ."), "");
}

TEST(ParseRfp, DistrictWordings) {
    // Angle brackets around a real name are only stripped. Brackets around a form hint such as
    // "<NAME OF DISTRICT>" make the whole value empty, as the blank model test shows.
    EXPECT_EQ(parse_rfp(cover("AT - X", "<UJJAIN>"), "p").district, "UJJAIN");
    // The word "district" and the doubled space are dropped, and the name is put in upper case.
    EXPECT_EQ(parse_rfp(cover("AT - X", "district  rewa"), "p").district, "REWA");
    EXPECT_EQ(
        parse_rfp("REQUEST FOR PROPOSAL District E-Governance Society Sidhi Date: 1.1.2026", "p")
            .district,
        "SIDHI");
    EXPECT_EQ(parse_rfp("Issuer - Secretary District e-Governance Society Bhind", "p").district,
              "BHIND");
}

// Covers as district offices print them, older and newer formats. Each
// field is the name a reader takes from the cover, or empty where the text
// does not give one safely; never a piece of the address or the wording.
TEST(ParseRfp, CoverWordingsGiveTheNameOrNothing) {
    struct Case {
        const char* text;
        // Expected in upper case however the cover spells it: "Kesarpur" gives "KESARPUR". Letter
        // case also helps to find the end of the name: "District Kesarpur may apply" yields the
        // name, but the same wording all in capitals yields nothing, because "MAY APPLY" could be
        // part of it.
        const char* district;
        // Unlike the district, the LSK keeps the letter case of the cover, so "Amrolia" stays
        // "Amrolia".
        const char* lsk;
        // Dates with a month name come out as dd/mm/yyyy with leading zeros: "4th March 2026" and
        // "March 4, 2026" both give "04/03/2026". The day must exist in that month, so 29 Feb is
        // accepted for 2028, a leap year, and gives an empty date for 2026.
        const char* date;
    };
    const Case cases[] = {
        // The district on the line after the society, with its DISTRICT word.
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA, TILWARA\nIssuer- Secretary\n"
         "District e-Governance Society,\nKESARPUR District\nPhone: 07000-111222",
         "KESARPUR", "TILWARA", ""},
        // The issuer's whole address on one line.
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA, TILWARA\nIssuer:- Secretary, District "
         "e-Governance Society, Kesarpur District Room 7, Collectorate, Mill Road, Kesarpur, "
         "Madhya Pradesh Phone- 07000-111222",
         "KESARPUR", "TILWARA", ""},
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society, Kesarpur (M.P.)", "KESARPUR", "",
         ""},
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society, District Kesarpur", "KESARPUR", "",
         ""},
        // No society with a comma: "In District X", and a line "X District".
        {"REQUEST FOR PROPOSAL\nSelection of operator\nIn District KESARPUR\n", "KESARPUR", "", ""},
        {"REQUEST FOR PROPOSAL\nSelection of operator\nin District Kesarpur (M.P.)", "KESARPUR", "",
         ""},
        {"REQUEST FOR PROPOSAL\nOffice of the Collector\nKESARPUR District\n", "KESARPUR", "", ""},
        {"REQUEST FOR PROPOSAL\nNew Kesarpur District (M.P.)\n", "NEW KESARPUR", "", ""},
        {"REQUEST FOR PROPOSAL\nDISTRICT E-GOVERNANCE SOCIETY, COLLECTORATE, KESARPUR (M.P.)",
         "KESARPUR", "", ""},
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society,\nDISTRICT - KESARPUR", "KESARPUR",
         "", ""},
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society, Kesarpur - 470001", "KESARPUR", "",
         ""},
        // What follows the society is an address, not a district.
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society, Collectorate Campus, Kesarpur", "",
         "", ""},
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society, Naya Bhawan\nPhone: 1", "", "", ""},
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society, Room 12, Collectorate", "", "", ""},
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society, 2nd Floor, New Building", "", "",
         ""},
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society, Office of the Collector", "", "",
         ""},
        {"REQUEST FOR PROPOSAL\nDistrict e-Governance Society, the concerned Secretary", "", "",
         ""},
        // Running text after the name is not part of it.
        {"REQUEST FOR PROPOSAL\nOperators working in District Kesarpur may apply.", "KESARPUR", "",
         ""},
        {"REQUEST FOR PROPOSAL\nOPERATORS WORKING IN DISTRICT KESARPUR MAY APPLY", "", "", ""},
        // Running text and headings are not "X District" lines.
        {"REQUEST FOR PROPOSAL\nthe committee in district level will decide", "", "", ""},
        {"REQUEST FOR PROPOSAL\nFOR THE DISTRICT\nSECRETARY DISTRICT\n", "", "", ""},
        // The LSK from "LOK SEVA KENDRA at X in District Y".
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nat TEHSIL AMROLIA in District KESARPUR",
         "KESARPUR", "AMROLIA", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA at (LSK) (Janpad Area) Mandi Road, Amrolia in "
         "District Kesarpur (M.P.)",
         "KESARPUR", "Amrolia", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA at Amrolia (Nagar Panchayat Area) in District "
         "Kesarpur",
         "KESARPUR", "Amrolia", ""},
        // A place before the comma is not an address: no LSK rather than a guess.
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA at Amrolia, Mandi Road in District Kesarpur",
         "KESARPUR", "", ""},
        // The heading with a dash or a colon before the name.
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA \xE2\x80\x93 TILWARA\nREF NUMBER: 9/2026", "",
         "TILWARA", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA: TILWARA DISTRICT KESARPUR", "", "TILWARA", ""},
        // The name alone on the line under the heading.
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nAMROLIA\nREF NUMBER: 9/2026 DATE: 01.02.2026", "",
         "AMROLIA", "01.02.2026"},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nREF NUMBER: 9/2026", "", "", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nFOR THE SELECTION OF OPERATOR", "", "", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nJanpad Panchayat Campus\nTilwara", "", "", ""},
        {"REQUEST FOR PROPOSAL\nLok Seva Kendra\nVolume I", "", "", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nUNDER PPP MODEL", "", "", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nTilwara", "", "Tilwara", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nTILWARA (NAGAR PALIKA AREA)", "", "TILWARA", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nselection of the operator", "", "", ""},
        {"REQUEST FOR PROPOSAL\nLok Seva Kendra\nTilwara", "", "Tilwara", ""},
        // A street is not the LSK.
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA at Near Old Bus Stand in District Kesarpur",
         "KESARPUR", "", ""},
        {"REQUEST FOR PROPOSAL\nLOK SEVA KENDRA at Amrolia Road in District Kesarpur", "KESARPUR",
         "", ""},
        // The form's own hint left on the cover.
        {"REQUEST FOR PROPOSAL\nAt Amrolia (mention name and location of LSK) In District "
         "Kesarpur",
         "KESARPUR", "Amrolia", ""},
        // Dates with month names.
        {"REQUEST FOR PROPOSAL\nREF NUMBER: 9/2026 Date: 04 Mar 2026", "", "", "04/03/2026"},
        {"REQUEST FOR PROPOSAL\nREF NUMBER: 9/2026\nDate: 4th March 2026", "", "", "04/03/2026"},
        {"REQUEST FOR PROPOSAL\nREF NUMBER: 9/2026 Date: 04-Mar-2026", "", "", "04/03/2026"},
        {"REQUEST FOR PROPOSAL\nREF NUMBER: 9/2026 Dated: March 4, 2026", "", "", "04/03/2026"},
        {"REQUEST FOR PROPOSAL\nREF NUMBER: 9/2026 Date: 1st Sept. 2026", "", "", "01/09/2026"},
        {"REQUEST FOR PROPOSAL\nREF NUMBER: 9/2026 Date: 29 Feb 2028", "", "", "29/02/2028"},
        {"REQUEST FOR PROPOSAL\nREF NUMBER: 9/2026 Date: 29 Feb 2026", "", "", ""},
        {"REQUEST FOR PROPOSAL\nREF NUMBER: 9/2026 Date: 32 Mar 2026", "", "", ""},
    };
    for (const Case& c : cases) {
        const RfpRecord r = parse_rfp(c.text, "p");
        // All three fields are compared for every row, so a row written for one field also proves
        // that the other two pick up nothing by mistake.
        EXPECT_EQ(r.district, c.district) << c.text;
        EXPECT_EQ(r.lsk, c.lsk) << c.text;
        EXPECT_EQ(r.rfp_date, c.date) << c.text;
    }
}

// Older covers open "RFP Document for ..."; the contents page that follows
// names the Request for Proposal, and the cover must not be skipped for it.
TEST(ParseRfp, OlderCoverOpeningStartsTheCoverSegment) {
    // The phrase appears twice below the cover, once in the contents list and once as a heading
    // after the dots. A segment starting at either would begin beneath the reference, date and
    // issuer lines checked here.
    const std::string text =
        "RFP Document for Establishing, Operating and Maintaining LOK SEVA KENDRA\n"
        "At Amrolia (mention name and location of LSK) In District Kesarpur\n"
        "REF NUMBER: 61/DeGS/KSP/2026 DATE: 4th March 2026\n"
        "Issuer- Secretary\nDistrict e-Governance Society, Kesarpur\n"
        "CONTENTS\n1. Request for Proposal ........ 3\n2. Terms of reference ........ 9\n" +
        std::string(200, '.') + "\nREQUEST FOR PROPOSAL\nThe society invites proposals.";
    const RfpRecord r = parse_rfp(text, "p");
    EXPECT_EQ(r.ref_no, "61/DeGS/KSP/2026");
    EXPECT_EQ(r.rfp_date, "04/03/2026");
    EXPECT_EQ(r.district, "KESARPUR");
    // The bracketed hint is dropped and the name stops before "In District".
    EXPECT_EQ(r.lsk, "Amrolia");
    EXPECT_FALSE(r.is_template);
}

TEST(ParseRfp, BlankModelCoverIsATemplate) {
    // Each slot holds a different filler: a hint in angle brackets, a row of dots, underscores, a
    // date made of underscores and slashes, or a choice of letters. Each has to be read as empty,
    // since a filler kept as the district or date would look like a filled-in cover.
    const RfpRecord r = parse_rfp(
        "REQUEST FOR PROPOSAL\nLOK SEVA KENDRA\nAT - <LOCATION>\nNIT No: ..........\n"
        "REF NUMBER: ________ DATE: __/__/____\nIssuer- Secretary\n"
        "District e-Governance Society, <NAME OF DISTRICT>\nLSK Category: A/B",
        "p");
    EXPECT_EQ(r.ref_no, "");
    EXPECT_EQ(r.nit_no, "");
    EXPECT_EQ(r.rfp_date, "");
    EXPECT_EQ(r.district, "");
    EXPECT_EQ(r.lsk, "");
    EXPECT_EQ(r.lsk_category, "");  // "A/B" is the unfilled slot
    EXPECT_TRUE(r.is_template);
}

TEST(ParseRfp, PlaceholderRejection) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The hint words are rejected in either letter case, but only as the whole value: "a/b" is
    // emptied while "A/B/C" is kept. Punctuation is trimmed from both ends, so ": - SATNA - :"
    // gives "SATNA".
    const Case cases[] = {
        {" ..... ", ""},
        {"___/___", ""},
        {"<>", ""},
        {"< ... >", ""},
        {"<UJJAIN>", "UJJAIN"},
        {"location", ""},
        {"Name of District", ""},
        {"DATE", ""},
        {"time", ""},
        {"a/b", ""},
        {"\xE2\x80\xA6\xC2\xB7\xE2\x80\x94", ""},
        {": - SATNA - :", "SATNA"},
        {"A/B/C", "A/B/C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reject_placeholder(c.in), c.out) << c.in;
}

TEST(ParseRfp, TemplateFlag) {
    // One record is changed step by step, so the order of these lines matters. The district is
    // cleared before the date is set, which shows that either of them alone is enough when there
    // is a reference.
    RfpRecord r;
    r.ref_no = "1/2026";
    EXPECT_TRUE(is_blank_model_rfp(r));  // neither district nor date
    r.district = "SATNA";
    EXPECT_FALSE(is_blank_model_rfp(r));
    r.district.clear();
    r.rfp_date = "1.1.2026";
    EXPECT_FALSE(is_blank_model_rfp(r));
    r.ref_no.clear();
    // The date is still set here. It was enough beside a reference, but without one and without a
    // district the record counts as a template.
    EXPECT_TRUE(is_blank_model_rfp(r));
}

TEST(ParseRfp, GlyphRepairAndGwaliorRebuild) {
    const std::string junk = "\xC4\xA4\xC4\x90\xC5\x92\xC4\x80/1384/2026";  // Ĥ Đ Œ Ā
    const std::string line = "AT - MORAR\nREF NUMBER: " + junk + " DATE: 12.03.2026";
    const RfpRecord gw = parse_rfp(cover(line, "GWALIOR"), "p");
    // The unreadable reference is replaced by the serial found in it, 1384, a slash and the cover
    // date. A reference rebuilt this way needs no review.
    EXPECT_EQ(gw.ref_no, "1384/12.03.2026");
    EXPECT_FALSE(gw.ref_needs_review);
    // Another district keeps the extracted text (repaired) and is flagged.
    const RfpRecord other = parse_rfp(cover(line, "BHIND"), "p");
    // Three of the four junk characters have a replacement; the fourth stays as it was, and so
    // does the readable tail "/1384/2026".
    EXPECT_EQ(other.ref_no,
              "\xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xA4"
              "\xE0\xA5\x8D\xE0\xA4\xB0\xC4\x80/1384/2026");
    EXPECT_TRUE(other.ref_needs_review);
    // Without a date the Gwalior reference stays as extracted, flagged.
    const RfpRecord nodate =
        parse_rfp(cover("AT - MORAR\nREF NUMBER: \xC4\x80\xC4\x82/1384/2026", "GWALIOR"), "p");
    EXPECT_EQ(nodate.ref_no, "\xC4\x80\xC4\x82/1384/2026");
    EXPECT_TRUE(nodate.ref_needs_review);
    // A readable Gwalior reference is kept.
    EXPECT_EQ(
        parse_rfp(cover("REF NUMBER: 1384/DEGS/2026 DATE: 12.03.2026", "GWALIOR"), "p").ref_no,
        "1384/DEGS/2026");
    // A run of lower-case junk also counts as broken; the serial skips 2025-2027.
    EXPECT_EQ(parse_rfp(cover("REF NUMBER: xyz 2026/77 DATE: 1.2.2026", "GWALIOR"), "p").ref_no,
              "77/1.2.2026");
}

TEST(ParseRfp, PrivateUseCharacterFlagsReview) {
    // The district is SATNA by default, so the Gwalior rebuild does not apply and the odd
    // character leads to the review flag.
    const RfpRecord r = parse_rfp(cover("REF NUMBER: 12\xEF\x80\xA0/2026 DATE: 1.1.2026"), "p");
    EXPECT_TRUE(r.ref_needs_review);
    EXPECT_EQ(repair_source_glyphs("\xC4\xA4"), "\xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB0");
    // These two lines fix the upper edge of the suspect range: U+024F is still inside, U+0250 is
    // already outside.
    EXPECT_TRUE(has_suspect_glyph("\xC9\x8F"));   // U+024F
    EXPECT_FALSE(has_suspect_glyph("\xC9\x90"));  // U+0250
}

TEST(ParseRfp, CleanReference) {
    EXPECT_EQ(clean_reference(" - 125 0969 /RAMPUR/ 2026 ."), "1250969/RAMPUR/2026");
    // Only the space between two digits is removed; spaces next to letters stay, so "A 1 2 B"
    // becomes "A 12 B".
    EXPECT_EQ(clean_reference("A 1 2 B"), "A 12 B");
    EXPECT_EQ(clean_reference(":"), "");
}

TEST(ParseRfp, Category) {
    // The first "category" has no grade after it, so the match has to run on through the sentence
    // to "CATEGORY A".
    EXPECT_EQ(detect_lsk_category("The category of LSK RAISEN as notified is CATEGORY A."), "A");
    // A lower-case grade is returned as a capital.
    EXPECT_EQ(detect_lsk_category("LSK Category - b"), "B");
    EXPECT_EQ(detect_lsk_category("has been categorised as Category: B"), "B");
    EXPECT_EQ(detect_lsk_category("categorized as category a, the rest"), "A");
    EXPECT_EQ(detect_lsk_category("category of LSK. It is category A"), "");  // the sentence ends
    // The unfilled "A/B" slot must not be read as A; the search goes on to the later, filled
    // label.
    EXPECT_EQ(detect_lsk_category("LSK Category: A/B ... LSK Category: B"), "B");
    EXPECT_EQ(detect_lsk_category("nothing"), "");
}

TEST(ParseRfp, CoverSegmentWithoutThePhrase) {
    // Words split over lines: the cover segment is the start of the text.
    const RfpRecord r =
        parse_rfp("REQUEST FOR\nPROPOSAL\nAT - SIRMOUR\nREF NUMBER: 9/2026 DATE: 2.2.2026", "p");
    EXPECT_EQ(r.lsk, "SIRMOUR");
    EXPECT_EQ(r.ref_no, "9/2026");
    // The segment is 6,500 characters long: a label further on is not seen.
    const RfpRecord far = parse_rfp(std::string(6600, 'x') + "\nREF NUMBER: 9/2026", "p");
    // The label starts at offset 6,601, just beyond the segment, so the reference stays empty.
    EXPECT_EQ(far.ref_no, "");
}

TEST(ParseRfp, NeverFails) {
    // Covers empty text, bare line breaks, labels with nothing after them and bytes that are not
    // valid UTF-8. An exception from parse_rfp would fail the test.
    for (const char* t : {"", "\n\n", "REF NUMBER:", "LOK SEVA KENDRA,", "\xFF\xFE\xFD", "AT -"}) {
        const RfpRecord r = parse_rfp(t, "p");
        EXPECT_TRUE(r.is_template) << t;
    }
}

TEST(ParseRfp, GeneratedCovers) {
    struct Case {
        const char* fixture;
        const char* ref_no;
        const char* nit_no;
        const char* date;
        const char* district;
        const char* lsk;
        const char* category;
        bool is_template;
        bool review;
        int tail_pages;
    };
    // The blank model row expects a record with empty fields, marked as a template but not for
    // review: an empty reference is not a suspect one. In the Gwalior row the reference is the
    // rebuilt form, serial and date.
    const Case cases[] = {
        {"tender/RFP_SATNA_RAMPUR_BAGHELAN.pdf", "1250969/RAMPUR/2026", "45/DeGS/2026",
         "12.03.2026", "SATNA", "RAMPUR BAGHELAN", "A", false, false, 0},
        {"tender/RFP_UJJAIN_TARANA.pdf", "2211/LSK/DeGS/2026", "", "05/01/2026", "UJJAIN", "TARANA",
         "B", false, false, 0},
        {"tender/RFP_HARDA_HANDIA.pdf", "3307/DeGS/HARDA/2026", "12/HARDA/2026", "02.02.2026",
         "HARDA", "HANDIA", "B", false, false, 0},
        {"tender/RFP_GWALIOR_MORAR.pdf", "1384/12.03.2026", "", "12.03.2026", "GWALIOR", "MORAR",
         "A", false, false, 0},
        {"tender/RFP_REWA_SPACED.pdf", "778/DeGS/2026", "", "09.01.2026", "REWA", "BARGAWAN", "A",
         false, false, 0},
        {"tender/BLANK_MODEL_RFP.pdf", "", "", "", "", "", "", true, false, 0},
        {"tender/COMBINED_TENDER_60P.pdf", "1250969/BARGAWAN/2026", "45/DeGS/2026", "12.03.2026",
         "SATNA", "BARGAWAN", "A", false, false, 5},
        {"tender/COMBINED_REPEATED_X.pdf", "1250969/RAMPUR/2026", "45/DeGS/2026", "12.03.2026",
         "SATNA", "RAMPUR BAGHELAN", "A", false, false, 0},
        {"tender/RFP_OLDER_COVER.pdf", "2290/DeGS/KSP/2026", "33/DeGS/KSP/2026", "04/03/2026",
         "KESARPUR", "Amrolia", "B", false, false, 0},
        {"tender/RFP_HEADING_THEN_NAME.pdf", "4410/LSK/2026", "", "04/03/2026", "KESARPUR",
         "TILWARA", "A", false, false, 0},
    };
    for (const Case& c : cases) {
        // The source matters: a document from the tender side gets an RFP record, while the same
        // PDF from a bidder does not, as the next test shows.
        const AnalysedDocument d = analyse_document(testing::fixture(c.fixture), SOURCE_TENDER);
        ASSERT_EQ(d.item.type, TYPE_RFP) << c.fixture;
        // This has to be an ASSERT because the record is dereferenced next. A failure ends the
        // whole test, so the rows after it are not run.
        ASSERT_TRUE(d.rfp) << c.fixture;
        const RfpRecord& r = *d.rfp;
        EXPECT_EQ(r.path, d.item.path);
        EXPECT_EQ(r.ref_no, c.ref_no) << c.fixture;
        EXPECT_EQ(r.nit_no, c.nit_no) << c.fixture;
        EXPECT_EQ(r.rfp_date, c.date) << c.fixture;
        EXPECT_EQ(r.district, c.district) << c.fixture;
        EXPECT_EQ(r.lsk, c.lsk) << c.fixture;
        EXPECT_EQ(r.lsk_category, c.category) << c.fixture;
        EXPECT_EQ(r.is_template, c.is_template) << c.fixture;
        EXPECT_EQ(r.ref_needs_review, c.review) << c.fixture;
        // A count of 0 and an absent count are different results: an absent one reads as -1 and
        // fails the row, so even RFPs without a tail must have the count set.
        EXPECT_EQ(d.item.combined_tail_pages.value_or(-1), c.tail_pages) << c.fixture;
    }
}

TEST(ParseRfp, BidderSideRfpIsNotParsed) {
    // Uses the fixture of the first row above, so the text is known to parse when it comes from
    // the tender side.
    const AnalysedDocument d = analyse_document(
        testing::fixture("tender/RFP_SATNA_RAMPUR_BAGHELAN.pdf"), SOURCE_BIDDER, 3);
    EXPECT_EQ(d.item.type, TYPE_RFP);
    EXPECT_FALSE(d.rfp);
    // The tail page count is left unset here, not set to 0.
    EXPECT_FALSE(d.item.combined_tail_pages);
    EXPECT_EQ(d.item.upload_index, 3);
}

}  // namespace
}  // namespace ovn::analysis
