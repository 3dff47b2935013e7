/*
 * Checks how amounts pass from loosely typed text or JSON values into the exact Money value, and
 * from there into Indian words, Indian digit groups and a JSON number. Money counts whole paise,
 * so rounding happens when the text is read. An amount that is unreadable, negative or too large
 * comes back as 0.00 and not as an error, so a caller can't tell it from a real zero.
 */
#include "app/profiles/money.h"
#include "app/profiles/money_p.h"

#include <charconv>
#include <random>

#include <gtest/gtest.h>

namespace ovn::profiles {
namespace {

using Json = nlohmann::ordered_json;

// The currency mark, commas and a trailing /- are ignored, and the rest must be one complete
// number, so "1e" reads as zero. Halves round up on the decimal digits: 12.345 gives 12.35. The
// 28-digit limit includes the two paise digits, so 26 digits before the point fit and 27 do not.
TEST(MoneyDecimal, ReadsLooseAmounts) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Rs. 10,00,000", "1000000.00"},
        {"\xE2\x82\xB9"
         "1000000",
         "1000000.00"},
        {"rs 5", "5.00"},
        {"RS.5", "5.00"},
        {"-250", "0.00"},
        {"-0.001", "0.00"},
        {"abc", "0.00"},
        {"", "0.00"},
        {"   ", "0.00"},
        {"12.345", "12.35"},
        {"0.005", "0.01"},
        {"0.004", "0.00"},
        {"2.675", "2.68"},  // exact decimal: binary floating point would give 2.67
        {"1e3", "1000.00"},
        {"1.5E-1", "0.15"},
        {"+7", "7.00"},
        {".5", "0.50"},
        {"5.", "5.00"},
        {"1e", "0.00"},
        {"1,00,000.50", "100000.50"},
        {"Rs. 1,00,000/-", "100000.00"},  // the customary trailing /-
        {"15,00,000 /-", "1500000.00"},
        {"\xE0\xA5\xA7\xE0\xA5\xA6\xE0\xA5\xA6", "100.00"},  // Devanagari 100
        {"Infinity", "0.00"},
        {"NaN", "0.00"},
        {"1e999999999999", "0.00"},  // beyond what an amount holds
        {"1e-999999999999", "0.00"},
        {"12345678901234567890123456", "12345678901234567890123456.00"},  // 28 digits
        {"123456789012345678901234567", "0.00"},                          // 29 digits
        {"99999999999999999999999999.995", "0.00"},                       // rounds past the limit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(money_decimal(c.text).to_string(), c.expected) << c.text;
    }
}

TEST(MoneyDecimal, ReadsJsonValues) {
    EXPECT_EQ(money_decimal(Json(1500000.0)).to_string(), "1500000.00");
    EXPECT_EQ(money_decimal(Json(1500000.75)).to_string(), "1500000.75");
    EXPECT_EQ(money_decimal(Json(250)).to_string(), "250.00");
    EXPECT_EQ(money_decimal(Json(-250)).to_string(), "0.00");
    EXPECT_EQ(money_decimal(Json("Rs. 15,00,000")).to_string(), "1500000.00");
    // A JSON type that can't hold an amount is treated like unreadable text and doesn't throw.
    EXPECT_EQ(money_decimal(Json(nullptr)).to_string(), "0.00");
    EXPECT_EQ(money_decimal(Json::array()).to_string(), "0.00");
}

// Rupees are split into crore, lakh, thousand, hundred and the rest; "and" comes only before the
// paise. The crore count is itself split the same way: 1234500000000 / 10000000 is 123450 crore,
// hence One Lakh Twenty Three Thousand Four Hundred Fifty Crore.
TEST(MoneyWords, IndianSystem) {
    struct Case {
        const char* amount;
        const char* words;
    };
    const Case cases[] = {
        {"0", "Zero Only"},
        {"0.50", "Zero and Fifty Paise Only"},
        {"1000000", "Ten Lakh Only"},
        {"10000000", "One Crore Only"},
        {"101", "One Hundred One Only"},
        {"2500000.75", "Twenty Five Lakh and Seventy Five Paise Only"},
        {"1234567", "Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven Only"},
        {"19", "Nineteen Only"},
        {"20", "Twenty Only"},
        {"110", "One Hundred Ten Only"},
        {"99999999",
         "Nine Crore Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine Only"},
        {"0.01", "Zero and One Paise Only"},
        // crore counts of a thousand and more, spelled in the Indian system
        {"10000000000", "One Thousand Crore Only"},
        {"1234500000000", "One Lakh Twenty Three Thousand Four Hundred Fifty Crore Only"},
        {"9990000000", "Nine Hundred Ninety Nine Crore Only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(money_words_indian(c.amount), c.words) << c.amount;
    EXPECT_EQ(integer_words_indian(0), "Zero");
}

// The last three digits form one group and those before them go in pairs: 1234567 becomes
// 12,34,567.
TEST(MoneyFigures, IndianGrouping) {
    struct Case {
        const char* amount;
        const char* figures;
    };
    const Case cases[] = {
        {"1234567.5", "12,34,567.50"},
        {"999", "999.00"},
        {"100000", "1,00,000.00"},
        {"99", "99.00"},
        {"123456789", "12,34,56,789.00"},
        {"1000", "1,000.00"},
        {"0", "0.00"},
        {"12345", "12,345.00"},
        {"abc", "0.00"},
        {"1234567890123", "12,34,56,78,90,123.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt_money(c.amount), c.figures) << c.amount;
}

// The store keeps net_worth as a JSON number; every amount below 10^13
// rupees must come back as the same decimal after writing and reading the
// JSON text.
TEST(MoneyJson, RoundTripIsExactBelowTenToTheThirteen) {
    // Goes through real JSON text, so the library's number printing and parsing are tested too.
    auto round_trip = [](const Money& m) {
        const std::string text = money_json(m).dump();
        return money_decimal(Json::parse(text));
    };
    // The fixed seed gives the same amounts on each run, so a failure can be repeated.
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 5000; ++i) {
        // Mix of magnitudes: any paise value of up to 15 digits.
        const int digits = 1 + static_cast<int>(rng() % 15);
        // Three digits give a limit of 1000, so the draw is at most 999 paise, or 9.99. Drawing
        // the digit count first gives small amounts a share; a plain draw below 10^15 would be
        // nearly all large ones.
        Money::Paise limit = 1;
        for (int d = 0; d < digits; ++d)
            limit *= 10;
        const Money m =
            Money::from_paise(static_cast<Money::Paise>(rng() % static_cast<std::uint64_t>(limit)));
        ASSERT_EQ(round_trip(m), m) << m.to_string();
    }
    // The last two are 2^52 and 2^53. They lie far above 10^13 but have no paise, and a double
    // holds whole numbers exactly up to 2^53.
    for (const char* edge : {"0", "0.01", "0.1", "9999999999999.99", "1000000000000.01", "100000",
                             "1000000000", "4503599627370496", "9007199254740992"}) {
        const Money m = money_decimal(edge);
        EXPECT_EQ(round_trip(m), m) << edge;
    }
    // The ".0" keeps a whole amount a floating-point number when the text is read again.
    EXPECT_EQ(money_json(money_decimal("1500000")).dump(), "1500000.0");
}

}  // namespace
}  // namespace ovn::profiles
