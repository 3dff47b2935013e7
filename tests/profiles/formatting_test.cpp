/*
 * Checks the string helpers that bring typed dates, file names and registration notes into one
 * fixed form. The expected texts spell out the output exactly, down to spaces and line breaks.
 * Text that doesn't fit a helper's pattern comes back tidied rather than refused, while a file
 * name with nothing usable left gets a fixed fallback.
 */
#include "app/profiles/formatting.h"

#include <ctime>

#include <gtest/gtest.h>

namespace ovn::profiles {
namespace {

// The pattern must cover the whole text, so trailing words, a two-digit year or a year-first date
// leave it unconverted. Separators may be mixed, and the numbers are not checked against a
// calendar: 45.13.2024 becomes 45/13/2024.
TEST(NormalizeDate, DayMonthYearForms) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"1.2.2024", "01/02/2024"},
        {"1-2/2024", "01/02/2024"},
        {" 31/12/1999 ", "31/12/1999"},
        {"2024-02-01", "2024-02-01"},
        {"1/2/24", "1/2/24"},
        {"45.13.2024", "45/13/2024"},
        {"  a   b ", "a b"},
        {"", ""},
        {"1.2.2024 x", "1.2.2024 x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize_date(c.in), c.out) << c.in;
}

TEST(CurrentDate, LocalDayMonthYear) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &local);
    EXPECT_EQ(current_date(), buf);
}

TEST(CleanFilename, SafeShortNeverEmpty) {
    EXPECT_EQ(clean_filename("#@!&*()"), "FINAL_BID");
    EXPECT_EQ(clean_filename(""), "FINAL_BID");
    // Each run of rejected characters becomes one underscore, and none is left at the ends.
    EXPECT_EQ(clean_filename("M/s. Sharma & Sons (Bhopal)"), "M_s._Sharma_Sons_Bhopal");
    EXPECT_EQ(clean_filename("__a__b__"), "a_b");
    EXPECT_EQ(clean_filename("राम Traders"), "Traders");
    std::string long_name;
    for (int i = 0; i < 20; ++i)
        long_name += "abcd ";  // 100 characters
    // Twenty words make 99 characters. A cut at 70 ends just after the fourteenth "abcd_", so the
    // underscore has to be stripped after cutting.
    const std::string cut = clean_filename(long_name);
    EXPECT_LE(cut.size(), 70u);
    EXPECT_NE(cut.back(), '_');
    EXPECT_EQ(clean_filename("abcdef ghij", 7), "abcdef");
}

TEST(EntityRegs, NumbersBecomeTenderLines) {
    // Udyam number with its date within reach
    EXPECT_EQ(format_entity_regs("Udyam registration UDYAM-MP-12-0012345 dated 5.6.2021"),
              "MSME-UDYAM-MP-12-0012345 Dt.05/06/2021");
    // ... and with its date 50 characters away
    const std::string far = "UDYAM-MP-12-0012345" + std::string(44, 'x') + " 05/06/2021";
    // The number still gives its line; only the Dt. part is left out.
    EXPECT_EQ(format_entity_regs(far), "MSME-UDYAM-MP-12-0012345");
    // three numbers come out in a fixed order
    EXPECT_EQ(format_entity_regs("Shop Establishment: MP-1234567890\n"
                                 "GST 23abcde1234f1z5\n"
                                 "udyam-mp-12-0012345"),
              "MSME-UDYAM-MP-12-0012345\nGSTN-23ABCDE1234F1Z5\nGUMASTA-MP-1234567890");
    // the keyword is consumed whole; a word between keyword and number stops it
    EXPECT_EQ(format_entity_regs("Shop Establishment No. MP1234567890"),
              "Shop Establishment No. MP1234567890");
    EXPECT_EQ(format_entity_regs("GUMASTA - -ABC-1234567890- dt 1/2/2020"),
              "GUMASTA-ABC-1234567890 Dt.01/02/2020");
    // a bare registration-shaped token
    EXPECT_EQ(format_entity_regs("Cert no MPIND202011A00123"), "GUMASTA-MPIND202011A00123");
}

TEST(EntityRegs, PlainPiecesWhenNoNumber) {
    EXPECT_EQ(format_entity_regs("Trade licence, Labour registration"),
              "Trade licence\nLabour registration");
    // Four pieces go in and the first three come out; D is dropped.
    EXPECT_EQ(format_entity_regs("A; B,C\n\n\nD"), "A\nB\nC");
    EXPECT_EQ(format_entity_regs("  \n  "), "");
    EXPECT_EQ(format_entity_regs(""), "");
}

}  // namespace
}  // namespace ovn::profiles
