// Annexure I, the covering letter: every value on its printed label, on the
// model RFP and on forms cut into words or letters, drawn through a flip,
// on US Letter, in a composite font; what the RFP already prints is kept;
// every failure text.
#include <gtest/gtest.h>

#include <cmath>

#include "annexure_rfp.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"

namespace ovn::annexures {
namespace {

using testing::AnnexureRfp;
using testing::RecordingSigner;

// Fills Annexure I of the fixture; the RFP record and bidder are the usual ones.
void fill(AnnexureRfp& rfp, RecordingSigner& sig, const profiles::BidderRecord& firm,
          const analysis::RfpRecord& record, int signs = 2) {
    fill_annexure_i(rfp.session(), rfp.pages(), rfp.annexure(1), rfp.annexure(2), firm, record,
                    &sig.signer(), "21/03/2026", signs);
}

const pdfedit::TextPosition& must(const std::optional<pdfedit::TextPosition>& t,
                                  const std::string& what) {
    if (!t)
        throw std::runtime_error("not drawn: " + what);
    return *t;
}

double width_of(const pdfedit::TextPosition& t) {
    return pdfedit::approx_text_width(t.text, t.size);
}

// The phrase as printed on the line at baseline y (within 3 points).
std::optional<pdfedit::Span> on_line(pdfedit::EditSession& s, const pdfedit::PdfPage& page,
                                     const std::string& phrase, double y) {
    for (const auto& line : pdfedit::semantic_lines(s, page)) {
        if (std::fabs(line.y - y) <= 3.0) {
            if (auto hit = pdfedit::phrase_span_in_line(line, phrase))
                return hit;
        }
    }
    return std::nullopt;
}

class AnnexureIForms : public ::testing::TestWithParam<const char*> {};

// Each value is written where its label leaves the blank: on the label's
// baseline, after the label, before the next one.
TEST_P(AnnexureIForms, ValuesSitOnTheirLabels) {
    const std::string name = GetParam();
    AnnexureRfp rfp = name == "model" ? AnnexureRfp::model() : AnnexureRfp(name);
    RecordingSigner sig;
    fill(rfp, sig, testing::proprietor(), testing::sehore_rfp());
    const int first = rfp.annexure(1), last = rfp.annexure(2) - 1;
    pdfedit::EditSession& s = rfp.session();
    const pdfedit::PdfPage p1 = rfp.page(first), pl = rfp.page(last);

    // Addressee: three lines above the subject, at the subject's x.
    const auto sub = pdfedit::require_anchor_span(s, p1, {"Sub:"}, "Sub");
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
        SCOPED_TRACE(value);
        const auto v = must(rfp.drawn_text(n, value), value);
        const auto l = on_line(s, page, left, v.y);
        const auto r = on_line(s, page, right, v.y);
        ASSERT_TRUE(l && r);
        EXPECT_GT(v.x, l->x1);
        EXPECT_LT(v.x + width_of(v) * 0.6, r->x0);
        EXPECT_NEAR(v.y, l->y, 2.0);
    };
    between(p1, first, "ASHTA", "Lok Seva Kendra at -", "(Location)");
    between(p1, first, "12.03.2026", "dated", "I/we");
    between(pl, last, "15,00,000.50", "is Rs.", "(Rs. in");

    // The words after "words)." on the next line.
    const auto words = must(rfp.drawn_text(last, "Rupees Fifteen Lakh and Fifty Paise Only"),
                            "amount in words");
    const auto words_label = on_line(s, pl, "words", words.y);
    ASSERT_TRUE(words_label);
    // 6 points after "words)." (its ")." included).
    EXPECT_GT(words.x, words_label->x1 + 6);
    EXPECT_LT(words.x, words_label->x1 + 6 + 0.8 * words_label->size);

    // Solvency struck through at its own place.
    const auto solvency = pdfedit::semantic_phrase_span(s, pl, "Solvency");
    ASSERT_TRUE(solvency);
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
    const auto designation =
        on_line(s, pl, "Name and designation of the Authorized signatory", person.y - 13);
    const auto seal = on_line(s, pl, "Name and seal of Bidder", firm.y + 16);
    ASSERT_TRUE(designation && seal);
    EXPECT_NEAR(person.y, designation->y + 13, 1.0);
    EXPECT_NEAR(firm.y, seal->y - 16, 1.0);
    EXPECT_NEAR(person.x + width_of(person), designation->x1, 3.0);
    EXPECT_NEAR(firm.x + width_of(firm), seal->x1, 3.0);

    rfp.render(first, "annexure_i_" + name.substr(name.find('/') + 1) + "_p1");
    rfp.render(last, "annexure_i_" + name.substr(name.find('/') + 1) + "_p2");
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnnexureIForms,
                         ::testing::Values("model", "annexures/model_words.pdf",
                                           "annexures/model_letters.pdf",
                                           "annexures/model_embedded.pdf",
                                           "annexures/model_flipped.pdf",
                                           "annexures/model_letter_flipped.pdf"));

}  // namespace
}  // namespace ovn::annexures
