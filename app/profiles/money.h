#pragma once

#include <compare>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Rupee amounts: exact decimal values with two decimal places, never negative.
// No binary floating point is used in any calculation.
namespace ovn::profiles {

class Money {
public:
    // Whole paise; amounts hold at most MAX_DIGITS decimal digits.
    using Paise = unsigned __int128;
    static constexpr int MAX_DIGITS = 28;

    constexpr Money() = default;
    // Throws std::out_of_range beyond MAX_DIGITS digits.
    static Money from_paise(Paise paise);
    static Money from_rupees(unsigned long long rupees) { return from_paise(Paise{rupees} * 100); }

    Paise paise() const { return paise_; }
    Paise rupees() const { return paise_ / 100; }
    unsigned paise_part() const { return static_cast<unsigned>(paise_ % 100); }
    bool is_zero() const { return paise_ == 0; }
    // Plain decimal text with two decimals, e.g. "1500000.00".
    std::string to_string() const;

    friend auto operator<=>(const Money&, const Money&) = default;

private:
    Paise paise_ = 0;
};

// Anything an amount may be read from: text, a JSON value of a record (number,
// text or null), or an amount already read.
class MoneyInput {
public:
    MoneyInput(const Money& m) : money_(read(m)) {}
    MoneyInput(std::string_view text) : money_(read(text)) {}
    MoneyInput(const char* text) : money_(read(std::string_view(text ? text : "0"))) {}
    MoneyInput(const std::string& text) : money_(read(std::string_view(text))) {}
    MoneyInput(const nlohmann::ordered_json& value) : money_(read(value)) {}
    Money value() const { return money_; }

private:
    static Money read(const Money& m) { return m; }
    static Money read(std::string_view text);
    static Money read(const nlohmann::ordered_json& value);
    Money money_;
};

// Reads an amount: "," and the rupee sign are dropped, a leading "Rs"/"Rs."
// and a customary trailing "/-" are dropped, the rest is read as a decimal
// number (sign, point, exponent) and rounded to paise, halves away from zero.
// Negative amounts and text that is no number give 0.00. Never throws.
Money money_decimal(const MoneyInput& n);

// Rupee words with paise, ending in " Only": "Zero and Fifty Paise Only".
std::string money_words_indian(const MoneyInput& n);

// Figures with Indian grouping and two decimals: "12,34,567.50".
std::string fmt_money(const MoneyInput& n);

// The JSON number a record stores for an amount. The number is the double
// nearest the exact decimal; its shortest text gives back the same decimal
// for every amount of at most 15 significant digits (below 10^13 rupees) and
// for whole rupees up to 2^53, so such amounts survive the store exactly.
nlohmann::ordered_json money_json(const Money& m);

}  // namespace ovn::profiles
