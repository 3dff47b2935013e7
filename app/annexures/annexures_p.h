#pragma once

// Internal to the annexure fills and their tests.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/annexures/annexures.h"
#include "app/pdfedit/text_geometry.h"

namespace ovn::annexures::detail {

// The output page of source page `n`; none when n is negative, beyond the
// list, or the page was not copied.
std::optional<pdfedit::PdfPage> output_page(const PageList& pages, int n);

// A printed word, PDF points, origin lower left.
using Word = pdfedit::PrintedWord;

// The page's printed words: MuPDF's when the page is measured, else the
// text walker's runs cut at white space. Never throws a reading failure.
std::vector<Word> page_words(pdfedit::EditSession& session, const pdfedit::PdfPage& page);

// The right end of the printed word that runs through x on the line of
// baseline y (punctuation after the letters included); x itself when none.
double printed_word_end(pdfedit::EditSession& session, const pdfedit::PdfPage& page, double x,
                        double y);

// The words holding a letter or digit whose box overlaps the rectangle.
std::vector<Word> words_in_box(const std::vector<Word>& words, double x0, double y0, double x1,
                               double y1);

// The box a line of text drawn at (x, y) takes, by the overlay's width estimate.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Box text_box(double x, double y, std::string_view text, double size);

// Where a note `w` x `h` whose lower-left corner the form puts at (x, y)
// goes: that spot when nothing is printed there (no word, rule, cell
// border or picture), else the nearest free spot; on a page without a text
// layer only the spot itself, when it shows no ink. Throws
// LayoutError(message) when there is none.
Box place_note(pdfedit::EditSession& session, const pdfedit::PdfPage& page, double w, double h,
               double x, double y, const std::string& message);

// Throws LayoutError(message) when printed letters or digits lie in the box.
void require_blank(pdfedit::EditSession& session, const pdfedit::PdfPage& page, const Box& box,
                   const std::string& message);

// The top (plus a little room) of a title starting "ANNEXURE" in the lower
// half of the page: the next form begins there. 0 when there is none.
double next_title_top(pdfedit::EditSession& session, const pdfedit::PdfPage& page);

// The undertakings' contact block filled beside the labels the page prints
// (signature on the caption's blank, name and address with its continuation
// lines, e-mail, telephone, mobile); false, with nothing drawn, when the page
// does not print them so or the values cannot fit their blanks.
bool fill_bidder_contact_block_in_place(pdfedit::EditSession& session,
                                        const pdfedit::PdfPage& page,
                                        const profiles::BidderRecord& firm,
                                        const signatures::SignatureAsset* sig);

// The words joined for a message: at most `limit` of them.
std::string quoted_words(const std::vector<Word>& words, size_t limit = 6);

}  // namespace ovn::annexures::detail
