/*
 * Pins down, by example, how the pattern class and the text helpers treat case, Unicode, line
 * breaks and broken bytes. The Regex tests build patterns directly and check matches, groups,
 * replacement and use from several threads. The Text tests check the helpers on short strings. Two
 * of them lean on each other: is_space must agree with what \s matches, so a change to one class
 * has to be made in the other.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/common/regex.h"
#include "app/common/text.h"

namespace ovn {
namespace {

TEST(Regex, FollowsTheConventions) {
    struct Case {
        const char* pattern;
        unsigned flags;
        const char* text;
        bool found;
    };
    // The no-break space literal is split before "b" because a hex escape takes every hex digit
    // after it: "\xA0b" would be read as one escape.
    const Case cases[] = {
        {"lok seva", Regex::None, "LOK SEVA KENDRA", true},            // case-insensitive
        {"lok seva", Regex::CaseSensitive, "LOK SEVA KENDRA", false},  // unless told
        {"^\\d+$", Regex::None, "\xDB\xB1\xDB\xB2", true},             // Arabic-Indic digits
        {"^\\d+$", Regex::None, "\xE0\xA5\xA7\xE0\xA5\xA8", true},     // Devanagari digits
        {"a\\sb", Regex::None,
         "a\xC2\xA0"
         "b",
         true},                               // no-break space is \s
        {"a.b", Regex::None, "a\nb", false},  // '.' stops at a line break
        {"a.b", Regex::None, "a-b", true},
        {"end$", Regex::None, "the end\n", true},  // before a final break
        {"end$", Regex::None, "the end\nmore", false},
        {"^more", Regex::None, "the end\nmore", false},  // ^ only at the start
        {"\\bEMD\\b", Regex::None, "DEMD", false},
        {"\\bEMD\\b", Regex::None, "EMD:", true},
        {"\\bNIT\\b", Regex::None, "\xC3\xA9NIT", false},  // é is a word character
        {"(?<!\\d)(\\d{2,5})(?!\\d)", Regex::None, "x1384y", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Regex(c.pattern, c.flags).found_in(c.text), c.found)
            << c.pattern << " in " << c.text;
}

TEST(Regex, GroupsOffsetsAndReplacement) {
    const Regex re("(\\d+)(x)?");
    // The first digits begin at offset 3. The optional (x)? takes no part, so has(2) is false and
    // group(2) is empty rather than an error.
    auto m = re.search("ab 125 0969", 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(1), "125");
    EXPECT_EQ(m->start(), 3u);
    EXPECT_FALSE(m->has(2));
    EXPECT_EQ(m->group(2), "");
    EXPECT_EQ(re.find_all("1 22 333").size(), 3u);
    // The lookahead leaves the next digit unconsumed: "5 " becomes "5" and joins "0969", while the
    // space before "/X" has no digit after it and stays.
    EXPECT_EQ(Regex("(\\d)\\s+(?=\\d)")
                  .replace("125 0969 /X",
                           [](const Regex::Match& mm) { return std::string(mm.group(1)); }),
              "1250969 /X");
    // With false as the last argument only the first match is replaced.
    EXPECT_EQ(Regex("o").replace("foo", "0", false), "f0o");
    EXPECT_EQ(Regex("x*").replace("ab", "-"), "-a-b-");  // empty matches step by character
    EXPECT_THROW(Regex("(unclosed"), std::invalid_argument);
}

TEST(Regex, SurvivesInvalidUtf8) {
    const std::string bad = "ab\xFF\xFE cd 12";
    EXPECT_EQ(first("(\\d+)", bad), "12");
}

TEST(Regex, SharedAcrossThreads) {
    const Regex re("ref\\s*number\\s*:\\s*(\\S+)");
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed; the counts are read only after
    // the joins.
    std::vector<int> hits(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                if (first(re, "REF NUMBER: " + std::to_string(i)) == std::to_string(i))
                    ++hits[static_cast<size_t>(t)];
        });
    for (auto& th : threads)
        th.join();
    for (int h : hits)
        EXPECT_EQ(h, 500);
}

TEST(Text, Norm) {
    EXPECT_EQ(norm("  a \t b\n\nc  "), "a b c");
    EXPECT_EQ(norm(""), "");
    EXPECT_EQ(norm(" \n "), "");
    EXPECT_EQ(norm("x\xC2\xA0\xE2\x80\x83y"), "x y");  // Unicode spaces
}

TEST(Text, SpaceMatchesThePatternClass) {
    const Regex space("^\\s$", Regex::DollarEndOnly);
    for (char32_t c = 1; c < 0x10000; ++c) {
        // Surrogates have no UTF-8 form: append_utf8 would write U+FFFD in their place and the
        // wrong character would be compared.
        if (c >= 0xD800 && c < 0xE000)
            continue;
        std::string s;
        append_utf8(s, c);
        ASSERT_EQ(is_space(c), space.found_in(s)) << static_cast<unsigned>(c);
    }
}

TEST(Text, First) {
    // The group captures "12 . 03 " up to the line break; the result comes back without the
    // trailing space.
    EXPECT_EQ(first("date\\s*:\\s*(.*)", "DATE :  12 . 03 \nnext"), "12 . 03");
    EXPECT_EQ(first("date\\s*:\\s*(\\d+)", "no date here"), "");
    EXPECT_EQ(first("(a)|(b)", "b"), "");  // group 1 did not take part
}

TEST(Text, SquashAndUpper) {
    EXPECT_EQ(squash("Annexure-III: Financial"), "ANNEXUREIIIFINANCIAL");
    EXPECT_EQ(squash("R E Q U E S T\nfor"), "REQUESTFOR");
    EXPECT_EQ(squash("\xE0\xA4\xB2\xE0\xA5\x8B\xE0\xA4\x95 LSK 12"),
              "LSK12");  // Devanagari vanishes
    // One character may become two letters: U+00DF gives SS and the ligature U+FB01 gives FI.
    EXPECT_EQ(squash("Stra\xC3\x9F"
                      "e \xEF\xAC\x81nal"),
              "STRASSEFINAL");
    EXPECT_EQ(upper("gwalior \xC3\xA9t\xC4\x81"), "GWALIOR \xC3\x89T\xC4\x80");
    // Only A-Z change: the bytes of other letters stay as they were.
    EXPECT_EQ(lower_ascii("Dated \xC3\x89T\xC4\x80 No.12"), "dated \xC3\x89t\xC4\x80 no.12");
    EXPECT_EQ(lower_ascii("AbC \xC3\x89"), "abc \xC3\x89");
    // The second argument is a set of characters taken off both ends, not a prefix or suffix.
    EXPECT_EQ(strip_chars(" -.abc:- ", " -.:"), "abc");
}

TEST(Text, Utf8RoundTrip) {
    const std::string s = "a\xC4\xA4\xE0\xA4\xAA\xF0\x9F\x98\x80";
    EXPECT_EQ(u32_to_utf8(utf8_to_u32(s)), s);
    EXPECT_EQ(utf8_to_u32("\xFF").front(), U'\xFFFD');
}

}  // namespace
}  // namespace ovn
