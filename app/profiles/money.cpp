/*
 * Turns typed text and stored JSON values into whole paise in a 128-bit integer, and writes
 * amounts back as figures, Indian number words or a JSON number. Input passes through one of the
 * MoneyInput::read overloads; JSON strings and numbers become text first, so text cleaning and
 * parse_decimal decide every parsed amount. The formatters start from the finished Money and use
 * integer arithmetic only; a double appears just where JSON is read or written. Unreadable input
 * ends as zero rather than as an error.
 */
#include "app/profiles/money.h"
#include "app/profiles/money_p.h"

#include <array>
#include <charconv>
#include <stdexcept>

#include "app/profiles/pattern_p.h"
#include "app/common/text.h"
#include "app/profiles/unicode_text_p.h"

namespace ovn::profiles {
namespace {

// Exact for n up to 38, the largest power of ten an unsigned 128-bit integer holds; the callers
// here stay at or below MAX_DIGITS.
Money::Paise pow10(int n) {
    Money::Paise p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// 10^28, the first paise count with 29 digits. Two of the 28 digits are paise, so rupees have at
// most 26.
const Money::Paise LIMIT = pow10(Money::MAX_DIGITS);

// std::to_string has no overload for a 128-bit integer, so the digits are taken from the lowest up
// and put in front. Zero needs its own case because the loop would leave the text empty.
std::string digits_of(Money::Paise v) {
    if (v == 0)
        return "0";
    std::string s;
    while (v > 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

// Searches again from the same position, since the text behind the match has moved there. `what`
// must not be empty: an empty match erases nothing and the loop would not end.
void replace_all_literal(std::string& s, std::string_view what) {
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p))
        s.erase(p, what.size());
}

// Devanagari digits (U+0966..U+096F) as ASCII digits, so an amount typed in
// Hindi reads like one typed in ASCII.
std::string ascii_digits(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // In UTF-8 these digits are E0 A5 followed by A6 to AF, so the third byte carries the
        // value: A9 - A6 gives '3'. Other characters sharing the first two bytes are copied
        // unchanged.
        if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE0 &&
            static_cast<unsigned char>(s[i + 1]) == 0xA5) {
            auto b = static_cast<unsigned char>(s[i + 2]);
            if (b >= 0xA6 && b <= 0xAF) {
                out += static_cast<char>('0' + (b - 0xA6));
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Reads decimal notation exactly: [+-] digits [. digits] [e [+-] digits].
// Gives nothing for other text, negatives and values beyond MAX_DIGITS.
std::optional<Money::Paise> parse_decimal(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    std::string digits;
    long long frac_len = 0;
    // Set by a digit on either side of the point, so "5." and ".5" are read while "." or a lone
    // sign is refused.
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        digits += s[i++], any = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            digits += s[i++], ++frac_len, any = true;
    }
    if (!any)
        return std::nullopt;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            exp_negative = s[i++] == '-';
        bool exp_any = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Stops growing once it has ten digits, which keeps a very long exponent from
            // overflowing; the remaining digits are still consumed.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (s[i] - '0');
            ++i;
            exp_any = true;
        }
        if (!exp_any)
            return std::nullopt;
        if (exp_negative)
            exponent = -exponent;
    }
    if (i != s.size())
        return std::nullopt;
    // Leading zeros go so that n below counts significant digits only. An all-zero number returns
    // here, whatever its exponent: "0e999" is 0.
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return Money::Paise{0};
    digits.erase(0, first);
    if (negative)
        return Money::Paise{0};  // any negative amount rounds to 0.00 or below
    // value = digits * 10^(shift - 2), in paise: digits * 10^shift
    long long shift = exponent - frac_len + 2;
    const auto n = static_cast<long long>(digits.size());
    if (shift >= 0) {
        // Checked before any arithmetic so that v cannot overflow. "12.5" has digits 125 and shift
        // 1, giving 1250 paise; "1e26" would need 1 + 28 digits and is refused.
        if (n + shift > Money::MAX_DIGITS)
            return std::nullopt;
        Money::Paise v = 0;
        for (char c : digits)
            v = v * 10 + static_cast<unsigned>(c - '0');
        return v * pow10(static_cast<int>(shift));
    }
    // Digits finer than a paisa: "1.235" has shift -1, so one digit is dropped, 123 is kept and
    // the 5 rounds it up to 124.
    const long long drop = -shift;
    // Below a tenth of a paisa nothing can round up. With drop equal to n, keep is 0 and the first
    // digit still decides: "0.005" becomes 1 paisa.
    if (drop > n)
        return Money::Paise{0};
    const std::size_t keep = static_cast<std::size_t>(n - drop);
    if (keep > static_cast<std::size_t>(Money::MAX_DIGITS))
        return std::nullopt;
    Money::Paise v = 0;
    for (std::size_t k = 0; k < keep; ++k)
        v = v * 10 + static_cast<unsigned>(digits[k] - '0');
    if (digits[keep] >= '5')
        ++v;  // halves away from zero
    // Rounding can carry 28 nines up to LIMIT, which the digit check above cannot see.
    if (v >= LIMIT)
        return std::nullopt;
    return v;
}

// The empty first entry lets a round ten such as 40 pass ONES[0] to append_word, which skips it.
constexpr std::array<const char*, 20> ONES = {
    "",         "One",     "Two",     "Three",     "Four",     "Five",    "Six",
    "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
constexpr std::array<const char*, 10> TENS = {"",      "",      "Twenty",  "Thirty", "Forty",
                                              "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// Puts a space only between words, so callers need not know whether `out` is still empty.
void append_word(std::string& out, std::string_view w) {
    if (w.empty())
        return;
    if (!out.empty())
        out += ' ';
    out += w;
}

// Words for 0..1999 (a count of hundreds up to 19 has a single word).
void below_thousand(std::string& out, unsigned x) {
    if (x >= 100) {
        append_word(out, ONES[x / 100]);
        append_word(out, "Hundred");
        x %= 100;
    }
    if (x >= 20) {
        append_word(out, TENS[x / 10]);
        append_word(out, ONES[x % 10]);
    } else if (x > 0) {
        append_word(out, ONES[x]);
    }
}

}  // namespace

// Keeps every Money below LIMIT. from_rupees cannot reach it: the largest 64-bit count times 100
// is under 2 * 10^21.
Money Money::from_paise(Paise paise) {
    if (paise >= LIMIT)
        throw std::out_of_range("amount too large");
    Money m;
    m.paise_ = paise;
    return m;
}

std::string Money::to_string() const {
    std::string r = digits_of(rupees());
    unsigned p = paise_part();
    r += '.';
    r += static_cast<char>('0' + p / 10);
    r += static_cast<char>('0' + p % 10);
    return r;
}

// Commas and the rupee sign go first so that the patterns see a bare "Rs" at the start and "/-" at
// the end; the second trim removes blanks they leave. "₹ 1,50,000/-" becomes "150000", that is
// 15000000 paise.
Money MoneyInput::read(std::string_view text) {
    static const Pattern rs_prefix(R"(^\s*rs\.?\s*)");
    static const Pattern trailing_dash(R"(\s*/-\s*$)");
    std::string s = trim(text);
    replace_all_literal(s, ",");
    replace_all_literal(s, "\xE2\x82\xB9");  // the rupee sign
    s = rs_prefix.replace_all(s, "");
    s = trailing_dash.replace_all(s, "");
    s = trim(ascii_digits(s));
    if (s.empty())
        return Money{};
    auto paise = parse_decimal(s);
    // parse_decimal refuses values from LIMIT up, so from_paise cannot throw here.
    return paise ? Money::from_paise(*paise) : Money{};
}

Money MoneyInput::read(const nlohmann::ordered_json& value) {
    // The explicit string_view picks the text overload; a std::string converts to JSON as well,
    // and the call would be ambiguous.
    if (value.is_string())
        return read(std::string_view(value.get_ref<const std::string&>()));
    // Must come before the integer test, which is also true for unsigned numbers and would read
    // those above the int64 range wrongly.
    if (value.is_number_unsigned())
        return read(std::string_view(std::to_string(value.get<std::uint64_t>())));
    if (value.is_number_integer())
        return read(std::string_view(std::to_string(value.get<std::int64_t>())));
    if (value.is_number_float()) {
        // The shortest text that reads back as this double: the decimal that
        // was stored, for every amount money_json can hold exactly.
        char buf[64];
        // The text may come in exponent form, such as "1e+25", which parse_decimal reads.
        auto r = std::to_chars(buf, buf + sizeof buf, value.get<double>());
        return read(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    return Money{};
}

Money money_decimal(const MoneyInput& n) {
    return n.value();
}

std::string integer_words_indian(Money::Paise n) {
    std::string out;
    const Money::Paise crore = 10'000'000;
    if (n >= crore) {
        Money::Paise count = n / crore;
        // below_thousand takes small counts only, so larger ones recurse: 10^10 has a count of
        // 1000 and gives "One Thousand Crore".
        if (count >= 1000) {
            append_word(out, integer_words_indian(count));
        } else {
            below_thousand(out, static_cast<unsigned>(count));
        }
        append_word(out, "Crore");
        n %= crore;
    }
    // Less than a crore is left, so both the lakh and the thousand counts are at most 99.
    if (n >= 100'000) {
        below_thousand(out, static_cast<unsigned>(n / 100'000));
        append_word(out, "Lakh");
        n %= 100'000;
    }
    if (n >= 1000) {
        below_thousand(out, static_cast<unsigned>(n / 1000));
        append_word(out, "Thousand");
        n %= 1000;
    }
    if (n > 0)
        below_thousand(out, static_cast<unsigned>(n));
    return out.empty() ? "Zero" : out;
}

std::string money_words_indian(const MoneyInput& n) {
    const Money m = n.value();
    std::string out = integer_words_indian(m.rupees());
    // Whole rupees leave the paise out: 10.00 gives "Ten Only", 10.50 "Ten and Fifty Paise Only".
    if (m.paise_part() != 0) {
        out += " and ";
        out += integer_words_indian(m.paise_part());
        out += " Paise";
    }
    return out + " Only";
}

std::string fmt_money(const MoneyInput& n) {
    const Money m = n.value();
    const std::string digits = digits_of(m.rupees());
    std::string out;
    if (digits.size() <= 3) {
        out = digits;
    } else {
        // The last three digits form one group and those before them pairs; an odd head starts
        // with a single digit. 123456 has head 3 and gives "1", "23", "456".
        const std::size_t head = digits.size() - 3;
        std::size_t pos = head % 2;
        if (pos)
            out = digits.substr(0, pos);
        for (; pos < head; pos += 2) {
            if (!out.empty())
                out += ',';
            out += digits.substr(pos, 2);
        }
        out += ',';
        out += digits.substr(head);
    }
    const std::string text = m.to_string();
    // to_string ends in the point and two digits, so its last three characters are the decimals.
    return out + text.substr(text.size() - 3);
}

// Parses the decimal text instead of dividing the paise by 100.0, which for large amounts would
// round twice and could miss the nearest double.
nlohmann::ordered_json money_json(const Money& m) {
    const std::string text = m.to_string();
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

}  // namespace ovn::profiles
