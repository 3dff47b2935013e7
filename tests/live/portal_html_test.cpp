#include "app/live/portal_html.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/live/loopback_portal.h"

namespace ovn::live {
namespace {

using testing::ListPage;
using testing::OrgPage;

// Rows as lists of cell texts, for compact expectations.
std::vector<std::vector<std::string>> cell_texts(const ParsedPage& page) {
    // Keeps the joined text of each cell and leaves out pieces and links, so those need checks of
    // their own.
    std::vector<std::vector<std::string>> out;
    for (const auto& row : page.rows) {
        out.emplace_back();
        for (const auto& c : row)
            out.back().push_back(c.text);
    }
    return out;
}

struct RowCase {
    const char* name;
    const char* html;
    std::vector<std::vector<std::string>> rows;
};

TEST(PortalHtml, RowAndCellEvents) {
    // Tags end a piece of text and pieces are joined with a bar, so the cell with bold text gives
    // x | bold | y; references end none. At the end of the input an open row is lost even if some
    // of its cells were closed: the truncated page keeps a but not b.
    const std::vector<RowCase> cases = {
        {"plain table", "<table><tr><td>a</td><td>b</td></tr></table>", {{"a", "b"}}},
        // A cell still open when the next begins is dropped, as is a row
        // still open when the next begins: the reader does not repair markup.
        {"unclosed cells dropped", "<tr><td>a<td>b</tr>", {}},
        {"unclosed row dropped", "<tr><td>a</td><tr><td>b</td></tr>", {{"b"}}},
        {"inner row replaces outer",
         "<table><tr><td>outer<table><tr><td>inner</td></tr></table></td><td>after</td></tr>"
         "</table>",
         {{"inner"}}},
        {"blank row not kept", "<tr><td>&nbsp;</td><td> \n </td></tr><tr><td>x</td></tr>", {{"x"}}},
        {"header cells", "<TR><TH>Head</TH><Td>Body</tD></TR>", {{"Head", "Body"}}},
        {"pieces joined", "<tr><td>x <b>bold</b>\n y</td></tr>", {{"x | bold | y"}}},
        {"references make one piece",
         "<tr><td>A&nbsp;&amp;&nbsp;B&#160;C</td></tr>",
         {{"A & B C"}}},
        {"script and style are no text",
         "<tr><td>x<script>var a = '<td>y</td></tr>';</script><style>td{}</style></td></tr>",
         {{"x"}}},
        {"comment is no text", "<tr><td>a<!-- <td>b</td> -->c</td></tr>", {{"a | c"}}},
        {"lone less-than is text", "<tr><td>a < b & c</td></tr>", {{"a < b & c"}}},
        {"cell outside a row ignored", "<td>loose</td><tr><td>kept</td></tr>", {{"kept"}}},
        {"truncated page", "<tr><td>a</td></tr><tr><td>b</td><td>c<a href=", {{"a"}}},
        {"self-closing cell", "<tr><td/><td>x</td></tr>", {{"", "x"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cell_texts(portal_parse(c.html)), c.rows) << c.name;
    }
}

TEST(PortalHtml, AnchorsBelongToCellAndPage) {
    const ParsedPage page = portal_parse(
        "<a href='/top'>Top</a><tr><td>x <a href=\"/a?b=1&amp;c=2\">Go &amp; see</a> y "
        "<a>no href</a></td><td><a href=/u>open</td></tr><a href=v>w</a>");
    ASSERT_EQ(page.rows.size(), 1u);
    const PortalCell& c0 = page.rows[0][0];
    EXPECT_EQ(c0.parts, (std::vector<std::string>{"x", "Go & see", "y", "no href"}));
    // The reference in the href is decoded to a bare ampersand. An anchor without href is still
    // listed, with an empty address.
    EXPECT_EQ(c0.links, (std::vector<PortalLink>{{"/a?b=1&c=2", "Go & see"}, {"", "no href"}}));
    // An anchor left open at the end of its cell is in the cell's links but
    // reaches the page's list only when closed; the next anchor replaces it.
    EXPECT_EQ(page.rows[0][1].links, (std::vector<PortalLink>{{"/u", "open"}}));
    // Links outside rows count here too, in page order. The address /u is absent because the next
    // anchor began before it was closed.
    EXPECT_EQ(page.links,
              (std::vector<PortalLink>{
                  {"/top", "Top"}, {"/a?b=1&c=2", "Go & see"}, {"", "no href"}, {"v", "w"}}));
}

TEST(PortalHtml, CharacterReferences) {
    // 150 is 0x96, which Windows-1252 maps to the en dash U+2013. Zero and the surrogate D800 are
    // no characters and give U+FFFD. A reference without digits or with an unknown name stays as
    // written.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"&#8377; &#x20B9;", "\u20B9 \u20B9"},
        {"a&#150;b", "a\u2013b"},  // Windows-1252 in the C1 range
        {"&#0;", "\uFFFD"},
        {"&#xD800;", "\uFFFD"},
        {"&copy;&ndash;&rsquo;", "\u00A9\u2013\u2019"},
        {"&amp &ampx &unknown; &", "& &x &unknown; &"},
        {"&#;&#x;", "&#;&#x;"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(decode_html_references(in), out) << in;
}

TEST(PortalHtml, NamedReferencesOfTheWholeHtmlList) {
    // One name can give two characters, and names are case-sensitive: AMP is in the list, Amp is
    // not.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"&AElig;&zwnj;&zwj;", "\u00C6\u200C\u200D"},  // first and last names
        {"&hellip; &apos; &nbsp;", "\u2026 ' \u00A0"},
        {"&lang;x&rang;", "\u27E8x\u27E9"},                                // angle brackets
        {"&NotEqualTilde;", "\u2242\u0338"},                               // two characters
        {"&CounterClockwiseContourIntegral;", "\u2233"},                   // the longest name
        {"&Afr;", "\U0001D504"},                                           // beyond the BMP
        {"&AMP; &Amp; &amp;", "& &Amp; &"},                                // case matters
        {"&copy &nbspx &notin &hellip", "\u00A9 \u00A0x &notin &hellip"},  // ";" only for legacy
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(decode_html_references(in), out) << in;
}

TEST(PortalHtml, ChunkedFeedGivesTheSamePage) {
    const std::string html = testing::list_page_html(ListPage::Tenders, "TOKEN", true);
    const ParsedPage whole = portal_parse(html);
    // Without this floor, two nearly empty pages would compare equal and prove nothing.
    ASSERT_GT(whole.rows.size(), 10u);
    // Chunks of one byte split tags, references and the é of Régie at each possible point, so the
    // parser must carry its state from one feed to the next.
    for (std::size_t chunk : {1u, 2u, 7u, 64u, 4096u}) {
        PortalHTMLParser parser;
        for (std::size_t at = 0; at < html.size(); at += chunk) {
            parser.feed(std::string_view(html).substr(at, chunk));
        }
        EXPECT_EQ(parser.finish(), whole) << "chunk " << chunk;
    }
}

TEST(PortalHtml, RealisticListPageKeepsOnlyDataRows) {
    const ParsedPage page = portal_parse(testing::list_page_html(ListPage::Tenders, "T", false));
    const auto rows = cell_texts(page);
    // Menu row, header, ten tenders, the pager; the layout rows around the
    // tables are replaced by their inner rows and the scripts add nothing.
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0][1], "Home");
    bool header_seen = false;
    for (const auto& r : rows) {
        header_seen = header_seen || (r.size() == 6 && r[4] == "Title and Ref.No./Tender ID");
        for (const auto& t : r)
            EXPECT_EQ(t.find("not a row"), std::string::npos);
        for (const auto& t : r)
            EXPECT_EQ(t.find("Tender by LSK"), std::string::npos);
    }
    EXPECT_TRUE(header_seen);
    // Row 0 is the menu, 1 the page title, 2 the organisation chain and 3 the header, so the
    // tenders are rows 4 to 13 and the pager is row 14. The banner and footer rows are blank and
    // not kept.
    const auto& first = page.rows[4];
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first[1].text, "12-Dec-2025 10:30 AM");
    EXPECT_EQ(
        first[4].parts,
        (std::vector<std::string>{
            "[Selection of Operator for Lok Sewa Kendra Khilchipur, District Rajgarh (Régie)]",
            "[DEGS/RJG/LSK/2025/118][2025_DCRAJ_482311_1]"}));
    ASSERT_EQ(first[4].links.size(), 1u);
    // The reader decodes the href but does not resolve it: the address stays relative and %24
    // stays encoded.
    EXPECT_EQ(first[4].links[0].href,
              "../app?component=%24DirectLink_0&page=FrontEndViewTender&service=direct&session=T"
              "&sp=T&tid=101");
}

TEST(PortalHtml, OrganisationPageRowHoldsTheCountLink) {
    const ParsedPage page = portal_parse(testing::org_page_html(OrgPage::Normal, "SID9"));
    bool found = false;
    for (const auto& row : page.rows) {
        // The page writes the name with a non-breaking space, which the reader turns into a plain
        // blank.
        if (row.size() == 3 && row[1].text == "District Collectorate") {
            found = true;
            ASSERT_EQ(row[2].links.size(), 1u);
            EXPECT_EQ(row[2].links[0].text, "17");
            EXPECT_NE(row[2].links[0].href.find(";jsessionid=SID9?component=%24DirectLink_1&page="),
                      std::string::npos);
        }
    }
    EXPECT_TRUE(found);
}

TEST(PortalHtml, HostileInputEndsWithoutFault) {
    std::string binary;
    // 131 is odd, so i * 131 modulo 256 runs through all 256 byte values before it repeats: 0,
    // 131, 6 and so on.
    for (int i = 0; i < 200000; ++i)
        binary.push_back(static_cast<char>((i * 131) & 0xFF));
    EXPECT_NO_THROW(portal_parse(binary));
    // After 100,000 false starts comes a tag that never ends and holds 5,000 quotes.
    const std::string deep = std::string(100000, '<') + "tr" + std::string(5000, '"');
    EXPECT_NO_THROW(portal_parse(deep));
    EXPECT_NO_THROW(portal_parse("<script>never closed <tr><td>x</td></tr>"));
    // The open script swallows the rest of the input, so the row inside it must not appear.
    EXPECT_TRUE(portal_parse("<script>never closed <tr><td>x</td></tr>").rows.empty());
    EXPECT_NO_THROW(portal_parse("<!-- never closed <tr><td>x</td></tr>"));
}

}  // namespace
}  // namespace ovn::live
