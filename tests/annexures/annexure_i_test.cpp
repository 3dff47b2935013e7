// Annexure I, the covering letter: every value on its printed label, on the
// model RFP and on forms cut into words or letters, drawn through a flip,
// on US Letter, in a composite font; what the RFP already prints is kept;
// every failure text.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>

#include "annexure_rfp.h"
#include "app/annexures/annexures_p.h"
#include "app/pdfedit/page_check.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"
#include "app/profiles/money.h"

namespace ovn::annexures {
namespace {

using testing::AnnexureRfp;
using testing::failure_of;
using testing::failure_of;

// Fills Annexure I of the fixture; the RFP record and bidder are the usual ones.
void fill(AnnexureRfp& rfp, const profiles::BidderRecord& firm,
          const analysis::RfpRecord& record, int signs = 2) {
    // The end passed in is the page where Annexure II begins, one past the letter, so the letter's
    // last page is annexure(2) - 1. Tests that look at the last page use that same subtraction.
    fill_annexure_i(rfp.session(), rfp.pages(), rfp.annexure(1), rfp.annexure(2), firm, record,
                    &testing::signature(), "21/03/2026", signs);
}

// The reference points into the optional given by the caller, which here is usually a temporary
// that dies at the end of the full expression. Callers therefore take the result with plain const
// auto, which copies it; binding it to const auto& would leave it dangling.
const pdfedit::TextPosition& must(const std::optional<pdfedit::TextPosition>& t,
                                  const std::string& what) {
    // An ASSERT macro cannot be used in a function that returns a value, so a missing text is
    // thrown instead. GoogleTest reports the exception as a failure of the running test, with the
    // name of the text that was not drawn.
    if (!t)
        throw std::runtime_error("not drawn: " + what);
    return *t;
}

// An estimate from the characters and the font size alone. Horizontal compression of the drawn
// text does not enter it, so a fitted text may take less room than this says.
double width_of(const pdfedit::TextPosition& t) {
    return pdfedit::approx_text_width(t.text, t.size);
}

// The phrase as printed on the line at baseline y (within 3 points).
std::optional<pdfedit::Span> on_line(pdfedit::EditSession& s, const pdfedit::PdfPage& page,
                                     const std::string& phrase, double y) {
    // A line at the right height that lacks the phrase does not end the search, so a row split
    // into several lines is still looked through. Fixing the height keeps the same label elsewhere
    // on the page from being taken by mistake.
    for (const auto& line : pdfedit::semantic_lines(s, page)) {
        if (std::fabs(line.y - y) <= 3.0) {
            if (auto hit = pdfedit::phrase_span_in_line(line, phrase))
                return hit;
        }
    }
    return std::nullopt;
}

// The parameter is either the word "model", which builds the model RFP, or the path of a fixture
// laid out differently. The same checks run on each layout.
class AnnexureIForms : public ::testing::TestWithParam<const char*> {};

// Each value is written where its label leaves the blank: on the label's
// baseline, after the label, before the next one.
TEST_P(AnnexureIForms, ValuesSitOnTheirLabels) {
    // Copied into a std::string so that the comparison with "model" looks at the characters; two
    // const char* values would be compared as pointers.
    const std::string name = GetParam();
    AnnexureRfp rfp = name == "model" ? AnnexureRfp::model() : AnnexureRfp(name);
    fill(rfp, testing::proprietor(), testing::sehore_rfp());
    const int first = rfp.annexure(1), last = rfp.annexure(2) - 1;
    pdfedit::EditSession& s = rfp.session();
    const pdfedit::PdfPage p1 = rfp.page(first), pl = rfp.page(last);

    // Addressee: three lines above the subject, at the subject's x.
    const auto sub = pdfedit::require_anchor_span(s, p1, {"Sub:"}, "Sub");
    // The y axis points up, so the addressee lines above the subject have larger values. They
    // stand 65, 52 and 39 points over the subject's baseline, a step of 13, and their left edge is
    // never expected further left than 55.
    const auto secretary = must(rfp.drawn_text(first, "SECRETARY,"), "SECRETARY,");
    const auto society =
        must(rfp.drawn_text(first, "DISTRICT E-GOVERNANCE SOCIETY, DISTRICT SEHORE"), "society");
    const auto state = must(rfp.drawn_text(first, "MADHYA PRADESH"), "MADHYA PRADESH");
    EXPECT_NEAR(secretary.x, std::max(55.0, sub.x0), 1.0);
    EXPECT_NEAR(secretary.y, sub.y + 65, 0.6);
    EXPECT_NEAR(society.y, sub.y + 52, 0.6);
    EXPECT_NEAR(state.y, sub.y + 39, 0.6);

    // LSK between "Lok Seva Kendra at -" and "(Location)"; date between
    // "dated" and "I/we".
    auto between = [&](const pdfedit::PdfPage& page, int n, const std::string& value,
                       const std::string& left, const std::string& right) {
        // The labels are searched at the height where the value was really drawn, so a value on
        // the wrong row finds no labels and fails here rather than matching a distant one.
        SCOPED_TRACE(value);
        const auto v = must(rfp.drawn_text(n, value), value);
        const auto l = on_line(s, page, left, v.y);
        const auto r = on_line(s, page, right, v.y);
        // Inside a lambda this assertion returns only from the lambda. The remaining values are
        // still checked after one has failed, and SCOPED_TRACE tells which one it was.
        ASSERT_TRUE(l && r);
        EXPECT_GT(v.x, l->x1);
        // Only 0.6 of the estimated width has to end before the right label, because the estimate
        // does not know about compression. An estimated 100 points starting at x = 200 must
        // therefore have its right label begin beyond 260.
        EXPECT_LT(v.x + width_of(v) * 0.6, r->x0);
        EXPECT_NEAR(v.y, l->y, 2.0);
    };
    between(p1, first, "ASHTA", "Lok Seva Kendra at -", "(Location)");
    between(p1, first, "12.03.2026", "dated", "I/we");
    between(pl, last, "15,00,000.50", "is Rs.", "(Rs. in");

    // The words after "words)." on the next line.
    const auto words = must(rfp.drawn_text(last, "Rupees Fifteen Lakh and Fifty Paise Only"),
                            "amount in words");
    // The row is found from the drawn words, so this also proves that they share a line with the
    // printed label, within the 3 points that on_line allows.
    const auto words_label = on_line(s, pl, "words", words.y);
    ASSERT_TRUE(words_label);
    // 6 points after "words)." (its ")." included).
    EXPECT_GT(words.x, words_label->x1 + 6);
    // Together with the check above this leaves a window of 0.8 of the label's font size. For a
    // label of size 10 ending at x = 100, the words must start after 106 and before 114.
    EXPECT_LT(words.x, words_label->x1 + 6 + 0.8 * words_label->size);

    // Solvency struck through at its own place.
    const auto solvency = pdfedit::semantic_phrase_span(s, pl, "Solvency");
    ASSERT_TRUE(solvency);
    // The strike is recognised by the operator that starts its path: the left edge of the word and
    // a height of 0.34 of its font size over the baseline, both with two decimals. For x0 = 150, y
    // = 400 and size 10 the stream must hold "150.00 403.40 m".
    EXPECT_NE(rfp.overlay(last).find(pdfedit::fixed(solvency->x0, 2) + " " +
                                     pdfedit::fixed(solvency->y + 0.34 * solvency->size, 2) +
                                     " m"),
              std::string::npos);

    // Date and place after their labels.
    for (auto [label, value] : {std::pair<std::string, std::string>{"Date:", "21/03/2026"},
                                {"Place:", "ASHTA"}}) {
        const auto v = must(rfp.drawn_text(last, value), value);
        const auto at = on_line(s, pl, label, v.y);
        ASSERT_TRUE(at) << label;
        EXPECT_GT(v.x, at->x1);
        EXPECT_LT(v.x, at->x1 + 20);
    }

    // Signatory above its caption, bidder name below its caption, both
    // ending where the caption ends.
    const auto person =
        must(rfp.drawn_text(last, "RAMESH KUMAR SHARMA (PROPRIETOR)"), "signatory");
    const auto firm = must(rfp.drawn_text(last, "SHREE GANESH COMPUTERS"), "bidder");
    // The caption is looked for 13 points below the drawn name, with the tolerance of on_line. The
    // later EXPECT_NEAR then narrows the distance to 1 point, so a small shift fails there with
    // numbers and a large one fails as a missing caption.
    const auto designation =
        on_line(s, pl, "Name and designation of the Authorized signatory", person.y - 13);
    const auto seal = on_line(s, pl, "Name and seal of Bidder", firm.y + 16);
    ASSERT_TRUE(designation && seal);
    EXPECT_NEAR(person.y, designation->y + 13, 1.0);
    EXPECT_NEAR(firm.y, seal->y - 16, 1.0);
    // Measured from the drawn page: bold capitals are wider than an estimate.
    const auto person_box = rfp.text_box(last, person.text, person.y);
    const auto firm_box = rfp.text_box(last, firm.text, firm.y);
    ASSERT_TRUE(person_box && firm_box);
    EXPECT_NEAR(person_box->x1, designation->x1, 1.0);
    EXPECT_NEAR(firm_box->x1, seal->x1, 1.0);

    // For "model" there is no slash, so find gives npos and adding 1 wraps to 0, which keeps the
    // whole name. For a fixture path the directory is cut off, leaving a plain file name for the
    // rendered page.
    rfp.render(first, "annexure_i_" + name.substr(name.find('/') + 1) + "_p1");
    rfp.render(last, "annexure_i_" + name.substr(name.find('/') + 1) + "_p2");
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnnexureIForms,
                         ::testing::Values("model", "annexures/model_words.pdf",
                                           "annexures/model_letters.pdf",
                                           "annexures/model_embedded.pdf",
                                           "annexures/model_flipped.pdf",
                                           "annexures/model_letter_flipped.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             // GoogleTest accepts only letters, digits and underscores in the name
                             // of a parameterized case, while the fixture paths contain a slash
                             // and a dot, so the names go through case_name.
                             return testing::case_name(p.param);
                         });

}  // namespace
}  // namespace ovn::annexures

namespace ovn::annexures {
namespace {

using testing::AnnexureRfp;

// A fixture with the page range of its covering letter, filled on request. The member order
// matters: first and last are computed from rfp, and members are initialised in the order of their
// declaration, so rfp has to stay on top.
struct Letter {
    AnnexureRfp rfp;
    int first, last;
    explicit Letter(const std::string& name)
        : rfp(name == "model" ? AnnexureRfp::model() : AnnexureRfp(name)),
          first(rfp.annexure(1)),
          last(rfp.annexure(2) - 1) {}
    // The defaults are the usual bidder, the usual RFP record and two signatures. A test overrides
    // only what it is about, but must repeat the arguments before the one it changes.
    void fill(const profiles::BidderRecord& firm = testing::proprietor(),
              const analysis::RfpRecord& record = testing::sehore_rfp(), int signs = 2) {
        fill_annexure_i(rfp.session(), rfp.pages(), first, rfp.annexure(2), firm, record,
                        &testing::signature(), "21/03/2026", signs);
    }
    bool drew(int n, const std::string& text) { return rfp.drawn_text(n, text).has_value(); }
};

// The horizontal scale of the fitted text `text` in the overlay streams:
// the first number of its text matrix.
double hscale_of(const std::string& overlay, const std::string& text) {
    // The text is escaped as in a PDF string, so that parentheses such as those in "(PROPRIETOR)"
    // match the stream.
    const size_t at = overlay.find("(" + pdfedit::pdf_escape(text) + ") Tj");
    if (at == std::string::npos)
        return -1;
    // The nearest font operator before the text belongs to it, and the number right after " Tf "
    // is the scale: "/F 10 Tf 0.60 0 0 1 72 300 Tm" gives 0.60. The offset 4 is the length of " Tf
    // ". The -1 for an absent text is also below 1.0, so a test for compression needs a separate
    // check that the text was drawn.
    const size_t tf = overlay.rfind(" Tf ", at);
    return std::stod(overlay.substr(tf + 4, overlay.find(' ', tf + 4) - tf - 4));
}

TEST(AnnexureI, AddresseeThatTheRfpPrintsIsKept) {
    Letter l("annexures/addressee_printed.pdf");
    l.fill();
    EXPECT_FALSE(l.drew(l.first, "SECRETARY,"));
    EXPECT_FALSE(l.drew(l.first, "MADHYA PRADESH"));
    // No white patch over it either; the other values are still written.
    const auto sub = pdfedit::anchor_span(l.rfp.session(), l.rfp.page(l.first), "Sub:");
    // A white patch would show up as a rectangle starting 16 points left of the addressee and 28
    // above the subject, 520 wide. With the subject at x = 72 and y = 600 the string searched for
    // is "56.00 628.00 520.00".
    EXPECT_EQ(l.rfp.overlay(l.first).find(pdfedit::fixed(std::max(55.0, sub.x0) - 16, 2) + " " +
                                          pdfedit::fixed(sub.y + 28, 2) + " 520.00"),
              std::string::npos);
    EXPECT_TRUE(l.drew(l.first, "ASHTA"));
    const auto printed = l.rfp.printed(l.first);
    // Each drawn text is compared with each printed one that contains "Secretary". Only the
    // heights are compared, so even a value far to the side fails if it is within 5 points of that
    // row.
    for (const auto& t : l.rfp.drawn(l.first)) {
        for (const auto& p : printed) {
            if (p.text.find("Secretary") != std::string::npos) {
                EXPECT_GT(std::fabs(t.y - p.y), 5.0) << t.text << " drawn over " << p.text;
            }
        }
    }
    l.rfp.render(l.first, "annexure_i_addressee_printed");
}

TEST(AnnexureI, AddresseeNamesTheDistrictOfTheCorrectedRecord) {
    // The second pair has a district of blanks only: the line must then end after "DISTRICT", with
    // no space left hanging behind it.
    for (const auto& [district, line] :
         std::vector<std::pair<std::string, std::string>>{
             {"RAISEN", "DISTRICT E-GOVERNANCE SOCIETY, DISTRICT RAISEN"},
             {"  ", "DISTRICT E-GOVERNANCE SOCIETY, DISTRICT"}}) {
        Letter l("model");
        analysis::RfpRecord r = testing::sehore_rfp();
        r.district = district;
        l.fill(testing::proprietor(), r);
        EXPECT_TRUE(l.drew(l.first, line)) << line;
    }
}

TEST(AnnexureI, NetWorthThatTheRfpPrintsIsKeptAndSolvencyStillStruck) {
    Letter l("annexures/net_worth_prefilled.pdf");
    l.fill();
    EXPECT_FALSE(l.drew(l.last, "15,00,000.50"));
    EXPECT_FALSE(l.drew(l.last, "Rupees Fifteen Lakh and Fifty Paise Only"));
    // The line width operator "0.85 w" stands for the strike in these tests. Its presence shows
    // that Solvency is struck even though neither the figures nor the words were written.
    EXPECT_NE(l.rfp.overlay(l.last).find("0.85 w"), std::string::npos);
    l.rfp.render(l.last, "annexure_i_net_worth_prefilled");
}

TEST(AnnexureI, NetWorthLineWithoutSolvencyTakesTheAmountAndStrikesNothing) {
    Letter l("annexures/i_net_worth_without_solvency.pdf");
    l.fill();
    const auto figures = l.rfp.drawn_text(l.last, "15,00,000.50");
    ASSERT_TRUE(figures);
    const auto rs = on_line(l.rfp.session(), l.rfp.page(l.last), "is Rs.", figures->y);
    ASSERT_TRUE(rs);
    EXPECT_GT(figures->x, rs->x1);
    EXPECT_TRUE(l.drew(l.last, "Rupees Fifteen Lakh and Fifty Paise Only"));
    EXPECT_EQ(l.rfp.overlay(l.last).find("0.85 w"), std::string::npos);
    l.rfp.render(l.last, "annexure_i_net_worth_without_solvency");
}

TEST(AnnexureI, NetWorthFiguresAndWords) {
    struct Case {
        // Held as JSON because the record may carry a number or an empty string here, and both
        // forms have to go through the same path.
        nlohmann::ordered_json worth;
        std::string figures, words;
        // Whether the figures are expected to be squeezed horizontally. The amount 1e13 has 14
        // digits before the point, grouped as 1, five pairs and a final 000, which is too wide for
        // the blank at its natural width.
        bool compressed;
    };
    const Case cases[] = {
        {1500000.5, "15,00,000.50", "Rupees Fifteen Lakh and Fifty Paise Only", false},
        {1e13, "1,00,00,00,00,00,000.00",
         "Rupees " + profiles::money_words_indian(nlohmann::ordered_json(1e13)), true},
        {0, "", "", false},   // not entered: the blank stays
        {"", "", "", false},  // a DRAFT record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worth.dump());
        Letter l("model");
        profiles::BidderRecord firm = testing::proprietor();
        firm["net_worth"] = c.worth;
        l.fill(firm);
        const std::string overlay = l.rfp.overlay(l.last);
        if (c.figures.empty()) {
            // Nothing but the date, the place and the names.
            for (const auto& t : l.rfp.drawn(l.last))
                EXPECT_TRUE(t.text == "21/03/2026" || !std::isdigit(static_cast<unsigned char>(t.text[0])))
                    << t.text;
            for (const auto& t : l.rfp.drawn(l.last))
                EXPECT_EQ(t.text.find("Rupees"), std::string::npos) << t.text;
        } else {
            EXPECT_TRUE(l.drew(l.last, c.figures));
            EXPECT_TRUE(l.drew(l.last, c.words));
            // A figure too wide for the blank is compressed, never cut.
            EXPECT_EQ(hscale_of(overlay, c.figures) < 1.0, c.compressed);
        }
        EXPECT_NE(overlay.find("0.85 w"), std::string::npos);  // Solvency struck in every case
    }
}

TEST(AnnexureI, WordsGoBelowTheNetWorthLineWhenTheFormHasNoWordsLine) {
    Letter l("annexures/i_no_words_line_blank_below.pdf");
    l.fill();
    const auto figures = l.rfp.drawn_text(l.last, "15,00,000.50");
    const auto words = l.rfp.drawn_text(l.last, "Rupees Fifteen Lakh and Fifty Paise Only");
    ASSERT_TRUE(figures && words);
    // Without a printed words line there is no label to measure from, so the words start at the
    // fixed x of 145, one step of 13 points under the figures.
    EXPECT_DOUBLE_EQ(words->x, 145);
    EXPECT_NEAR(words->y, figures->y - 13, 0.01);
    l.rfp.render(l.last, "annexure_i_words_below");
}

// A signature at its locked spot when nothing is printed there, else moved
// to free space; never over a printed word, never over another signature.
void expect_signed_in_free_space(AnnexureRfp& rfp, int page,
                                 const std::vector<testing::AnnexureRfp::Placed>& got,
                                 const std::vector<std::pair<double, double>>& want,
                                 bool locked_spots_free) {
    // Signatures and wanted spots are paired by index, so the list of wanted spots must follow the
    // order in which the signatures are placed. The count has to match first, or the loop would
    // read past the end of got.
    ASSERT_EQ(got.size(), want.size());
    const auto words = detail::page_words(rfp.session(), rfp.page(page));
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& g = got[i];
        // The width is the same 135 points on each page size; only the spots are scaled to the
        // page.
        EXPECT_NEAR(g.width, 135, 0.01);
        // The picture's edges are its transparent margin: they may touch a caption.
        EXPECT_TRUE(
            detail::words_in_box(words, g.x + 3, g.y + 3, g.x + g.width - 3, g.y + g.height - 3)
                .empty());
        const bool at_spot = std::fabs(g.x - want[i].first) < 0.01 &&
                             std::fabs(g.y - want[i].second) < 0.01;
        // A spot free on the model keeps its signature; one that touches
        // printed matter gives way to the nearest free place.
        if (locked_spots_free && i == 0) {
            // The exact spot is demanded only of the first signature on a page, and only where the
            // caller says that its place is free. Later ones may move, within the limits checked
            // below.
            EXPECT_TRUE(at_spot) << g.x << "," << g.y;
        }
        // A signature that gave way must still be near its spot, in a straight line. A shift of 60
        // sideways and 80 up is a distance of 100 and passes.
        EXPECT_LT(std::hypot(g.x - want[i].first, g.y - want[i].second), 120)
            << g.x << "," << g.y;
        for (size_t j = 0; j < i; ++j) {
            const auto& o = got[j];
            // The comparisons are strict, so two signatures that only share an edge do not count
            // as overlapping. Looking at j below i tests each pair once.
            const bool overlap = g.x < o.x + o.width && o.x < g.x + g.width &&
                                 g.y < o.y + o.height && o.y < g.y + g.height;
            EXPECT_FALSE(overlap) << "signatures " << j << " and " << i;
        }
    }
}

TEST(AnnexureI, SignaturesAtTheLockedSpotsScaledToThePage) {
    for (const char* name : {"model", "annexures/model_letter_flipped.pdf"}) {
        // The number of signatures is that of the last page: two or three there, while the first
        // page gets one in both cases.
        for (int signs : {2, 3}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(signs));
            Letter l(name);
            l.fill(testing::proprietor(), testing::sehore_rfp(), signs);
            const double W = pdfedit::page_width(l.rfp.page(l.last));
            const double H = pdfedit::page_height(l.rfp.page(l.last));
            // Spots are given for a page of 595.32 by 841.92 points, scaled to the real size and
            // then shifted 28.3465 right and 11.3386 down. On a page of just that size
            // spot(368.11, 301.09) is about (396.46, 289.75). The limit W - 135 keeps the
            // picture's right edge on the page.
            auto spot = [&](double x, double y) {
                return std::make_pair(std::min(W * x / 595.32 + 28.3465, W - 135),
                                      H * y / 841.92 - 11.3386);
            };
            const bool model = std::string(name) == "model";
            expect_signed_in_free_space(l.rfp, l.first, l.rfp.signatures(l.first),
                                        {spot(181.03, 28.70)}, model);
            // With three signatures the extra one comes between the other two, not at the end,
            // since the helper compares by position in the list.
            std::vector<std::pair<double, double>> want = {spot(368.11, 301.09)};
            if (signs == 3)
                want.push_back(spot(210.0004, 166.00));
            want.push_back(spot(368.8607, 90.3392));
            expect_signed_in_free_space(l.rfp, l.last, l.rfp.signatures(l.last), want, model);
            l.rfp.render(l.last, "annexure_i_signatures_" + std::to_string(signs) + "_" +
                                     std::to_string(static_cast<int>(W)));
        }
    }
}

// Captions at the very foot of the last page: the three signatures still
// find free space on the page, over nothing printed and apart.
TEST(AnnexureI, CaptionsAtTheFootOfTheLastPage) {
    Letter l("annexures/i_captions_at_foot.pdf");
    l.fill(testing::proprietor(), testing::sehore_rfp(), 3);
    const auto sigs = l.rfp.signatures(l.last);
    ASSERT_EQ(sigs.size(), 3u);
    const auto words = detail::page_words(l.rfp.session(), l.rfp.page(l.last));
    for (size_t i = 0; i < sigs.size(); ++i) {
        const auto& g = sigs[i];
        // The whole picture box is tested here, without the 3 points of margin that
        // expect_signed_in_free_space leaves out on each side.
        EXPECT_TRUE(detail::words_in_box(words, g.x, g.y, g.x + g.width, g.y + g.height).empty()) << i;
        EXPECT_GE(g.y, 0);
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(g.x < sigs[j].x + sigs[j].width && sigs[j].x < g.x + g.width &&
                         g.y < sigs[j].y + sigs[j].height && sigs[j].y < g.y + g.height);
    }
    EXPECT_TRUE(l.drew(l.last, "SHREE GANESH COMPUTERS"));
    EXPECT_EQ(pdfedit::words_drawn_over(l.rfp.session(), l.rfp.page(l.last)),
              std::vector<std::string>{});
    l.rfp.render(l.last, "annexure_i_captions_at_foot");
}

// The page prints a remark under the seal caption: the bidder's name goes
// above the caption instead, over nothing printed.
TEST(AnnexureI, BidderNameAboveTheSealCaptionWhenTheRoomUnderItIsTaken) {
    Letter l("annexures/i_bidder_room_taken.pdf");
    l.fill();
    const auto name = l.rfp.drawn_text(l.last, "SHREE GANESH COMPUTERS");
    ASSERT_TRUE(name);
    const auto seal = pdfedit::require_anchor_span(l.rfp.session(), l.rfp.page(l.last),
                                                   {"Name and seal of Bidder"}, "seal");
    // Above the caption the distance is 13 points, whereas the usual place below it is 16 points
    // down.
    EXPECT_NEAR(name->y, seal.y + 13, 0.01);
    EXPECT_EQ(pdfedit::words_drawn_over(l.rfp.session(), l.rfp.page(l.last)),
              std::vector<std::string>{});
}

TEST(AnnexureI, LockedSpotsStayOnTheNarrowestPage) {
    for (const signatures::Position& p : annexure_i_locked_signature_positions(140, 200, true, 3)) {
        EXPECT_GE(p.x, 0);
        // On a page 140 wide the limit of width minus 135 leaves only 5 points, so x has to lie
        // between 0 and 5 for the picture to fit.
        EXPECT_LE(p.x, 5);
        EXPECT_GE(p.y, 0);
    }
}

TEST(AnnexureI, SinglePageLetterGetsOnlyTheLastPageSignatures) {
    Letter l("annexures/i_single_page.pdf");
    // Guards the fixture itself: the test means something only if the letter begins and ends on
    // the same page.
    ASSERT_EQ(l.first, l.last);
    l.fill();
    const double W = pdfedit::page_width(l.rfp.page(l.last));
    const double H = pdfedit::page_height(l.rfp.page(l.last));
    // Two signatures are wanted, those of the last page; the one for a first page must not be
    // added to them. The final false lets both move, as neither spot is known to be free on this
    // form.
    expect_signed_in_free_space(
        l.rfp, l.last, l.rfp.signatures(l.last),
        {{W * 368.11 / 595.32 + 28.3465, H * 301.09 / 841.92 - 11.3386},
         {W * 368.8607 / 595.32 + 28.3465, H * 90.3392 / 841.92 - 11.3386}},
        false);
    EXPECT_TRUE(l.drew(l.first, "SECRETARY,"));
    EXPECT_TRUE(l.drew(l.first, "15,00,000.50"));
    EXPECT_TRUE(l.drew(l.first, "SHREE GANESH COMPUTERS"));
    l.rfp.render(l.first, "annexure_i_single_page");
}

TEST(AnnexureI, PageDroppedAsBlankIsNotSigned) {
    Letter l("model");
    // The entry is emptied after the page numbers were worked out, so the fill receives a range
    // that looks valid but has no page behind its start.
    l.rfp.pages()[static_cast<size_t>(l.first)].reset();
    EXPECT_EQ(failure_of([&] { l.fill(); }),
              "ANNEXURE-I ending page could not be determined safely.");
    EXPECT_TRUE(l.rfp.signatures(l.last).empty());
}

TEST(AnnexureI, BidderTextsOutsideTheFontAndTooLong) {
    Letter l("model");
    profiles::BidderRecord firm = testing::proprietor();
    // Two words of four code points each, followed by Latin text. Each of these code points takes
    // three bytes in UTF-8, so replacing byte by byte would give twelve question marks for a word
    // instead of four.
    firm["firm_name"] = "\u0936\u094d\u0930\u0940 \u0917\u0923\u0947\u0936 TRADERS";
    firm["proprietor_name"] =
        "VENKATARAMANA SUBRAHMANYAM NARASIMHA RAGHAVENDRA SRINIVASA CHAKRAVARTHY IYENGAR";
    l.fill(firm);
    // Devanagari prints as question marks, one per character; Latin stays.
    EXPECT_TRUE(l.drew(l.last, "???? ???? TRADERS"));
    // The long signatory line is compressed to its floor and overflows to the right.
    EXPECT_DOUBLE_EQ(hscale_of(l.rfp.overlay(l.last),
                               firm["proprietor_name"].get<std::string>() + " (PROPRIETOR)"),
                     0.60);
}

TEST(AnnexureI, EmptyRecordDrawsOnlyWhatTheRfpRecordGives) {
    Letter l("model");
    l.fill(profiles::empty_bidder_record());
    EXPECT_TRUE(l.drew(l.first, "ASHTA"));
    EXPECT_TRUE(l.drew(l.first, "12.03.2026"));
    EXPECT_TRUE(l.drew(l.last, "21/03/2026"));
    // The RFP record is the usual one here, yet "ASHTA" is missing from the last page, so the
    // value after "Place:" depends on the bidder's record, unlike the one on the first page.
    for (const auto& t : l.rfp.drawn(l.last))
        EXPECT_EQ(t.text, "21/03/2026");
}

// A form with one defect and the complete message it must produce. The text is compared as a
// whole, so any change of wording in the filling code has to be repeated here.
struct FailureCase {
    const char* fixture;
    std::string message;
};

TEST(AnnexureI, EveryFailureText) {
    // The messages about a missing anchor share this beginning and the ending below; only the name
    // of the anchor between them differs.
    const std::string anchor = "Required layout anchor not found: ";
    const std::string review = ". PDF layout needs manual review; no silent placement was made.";
    const FailureCase cases[] = {
        {"annexures/i_no_subject.pdf",
         "ANNEXURE-I exact Subject label not found; issuer address was not placed."},
        {"annexures/i_no_net_worth_line.pdf",
         "ANNEXURE-I Point 24 Net worth/Solvency line not found; no amount inserted."},
        {"annexures/i_no_is_rs.pdf", "ANNEXURE-I Point 24 amount anchor \"is Rs.\" not found."},
        {"annexures/i_no_date.pdf", anchor + "ANNEXURE-I Date" + review},
        {"annexures/i_no_place.pdf", anchor + "ANNEXURE-I Place" + review},
        {"annexures/i_no_rfp_date_label.pdf",
         "Required layout field not found between \"dated\" and \"I/we\". Manual review "
         "required."},
        {"annexures/i_no_signature_captions.pdf",
         anchor + "ANNEXURE-I authorized signature caption" + review},
        {"annexures/i_no_seal_caption.pdf", anchor + "ANNEXURE-I Name and seal of Bidder" + review},
        {"annexures/i_words_line_taken.pdf",
         "ANNEXURE-I Point 24 amount in words would cover printed text after \"words)\". Manual "
         "review required."},
        {"annexures/i_no_words_line_text_below.pdf",
         "ANNEXURE-I Point 24 amount in words has no blank place below the net worth line. "
         "Manual review required."},
        {"annexures/i_signatory_room_taken.pdf",
         "ANNEXURE-I has no blank place for the signatory's name above the name/designation "
         "caption. Manual review required."},
    };
    for (const FailureCase& c : cases) {
        // A fresh form for each case, so that nothing drawn before one failure can influence the
        // next.
        Letter l(c.fixture);
        EXPECT_EQ(failure_of([&] { l.fill(); }), c.message) << c.fixture;
    }
}

TEST(AnnexureI, RangeFailures) {
    AnnexureRfp rfp = AnnexureRfp::model();
    const auto firm = testing::proprietor();
    const auto record = testing::sehore_rfp();
    EXPECT_EQ(failure_of([&] {
                  fill_annexure_i(rfp.session(), rfp.pages(), -1, 7, firm, record, &testing::signature(),
                                  "21/03/2026");
              }),
              "ANNEXURE-I heading not detected. Manual review required.");
    // Here the start is a real page but the end lies past the last page of the document, which
    // gives the message about the ending page instead of the one about the heading.
    EXPECT_EQ(failure_of([&] {
                  fill_annexure_i(rfp.session(), rfp.pages(), 5, rfp.page_count() + 4, firm,
                                  record, &testing::signature(), "21/03/2026");
              }),
              "ANNEXURE-I ending page could not be determined safely.");
    // Checked after both failures: the range is tested before anything is drawn, so no page may
    // carry even a part of the letter.
    for (int n = 0; n < rfp.page_count(); ++n)
        EXPECT_TRUE(rfp.overlay(n).empty());
}

TEST(AnnexureI, ScannedOrBrokenPagesStopWithAMessage) {
    for (const char* name : {"annexures/scanned_annexures.pdf", "annexures/broken_annexures.pdf"}) {
        AnnexureRfp rfp(name);
        const std::string message = failure_of([&] {
            // The page range is given outright as 0 to 2 instead of being looked up with
            // annexure(), so the fill itself has to stop on these pages.
            fill_annexure_i(rfp.session(), rfp.pages(), 0, 2, testing::proprietor(),
                            testing::sehore_rfp(), &testing::signature(), "21/03/2026");
        });
        // The wording is left open, because the two fixtures may fail at different steps. "(no
        // failure)" is what failure_of gives when nothing was thrown.
        EXPECT_NE(message, "(no failure)") << name;
        // Only signatures are ruled out here; the test does not claim that the pages carry no
        // other drawing.
        for (int n = 0; n < rfp.page_count(); ++n)
            EXPECT_TRUE(rfp.signatures(n).empty()) << name;
    }
}

}  // namespace
}  // namespace ovn::annexures
