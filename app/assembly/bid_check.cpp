/*
 * Reads a finished bid back from disk and collects findings and notes about it, apart from the
 * code that built it. check_bid judges the file itself (size, name, encryption, clean reopening)
 * and then its pages; the page side gathers the pixel sizes of the signature pictures, turns each
 * page into a PageInfo, and runs the checks on that list. The page map has to be built before the
 * value and cross checks, because they look up certificate pages in it and name parts from it. PDF
 * errors become findings or unreadable pages instead of leaving check_bid. check_bid_made_from
 * joins the file checks of one PDF with the page checks of another.
 */
#include "app/assembly/bid_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "app/analysis/annexure_headings.h"
#include "app/analysis/classify.h"
#include "app/assembly/bid_assembly_p.h"
#include "app/assembly/document_checks.h"
#include "app/assembly/size_control.h"
#include "app/common/regex.h"
#include "app/common/text.h"
#include "app/common/utf8.h"
#include "app/pdf/document.h"
#include "app/pdf/render.h"
#include "app/pdf/save.h"
#include "app/pdf/text.h"
#include "app/pdf/work_budget.h"
#include "app/profiles/money.h"

namespace ovn::assembly {

namespace fs = std::filesystem;

namespace {

// Annexures are numbered from 0 throughout the checks, so k = 7 is printed as "VIII". Arrays such
// as Layout::heading use the same index.
const char* const ROMAN[10] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};

std::string annexure_name(std::size_t k) {
    return std::string("Annexure ") + ROMAN[k];
}

// ---- What one page holds ----

struct PageInfo {
    // Set to false when a PDF error cut the reading short. The fields below may then be filled in
    // part, and ink may be shorter than signatures, so test this before indexing them together.
    bool readable = true;
    std::string text;
    // The text after squash(), the form in which titles and keywords are searched. Empty is taken
    // to mean a page without text, such as a scan.
    std::string squashed;
    std::vector<pdf::TextLine> lines;
    std::vector<fz_rect> signatures;  // where the bid drew its signature picture
    std::vector<double> ink;          // share of dark pixels in each of them
};

using Size = std::pair<int, int>;

// The pixel sizes of the bid's own signature pictures: the images its
// overlays name OVNIMG, on the page or inside the forms it draws.
void signature_sizes(fz_context* ctx, pdf_obj* resources, std::set<Size>& out, std::set<int>& seen,
                     int depth) {
    // A missing XObject dictionary comes back as null, and MuPDF counts a null dictionary as
    // having no entries, so the loop below simply does not run.
    pdf_obj* xobjects =
        pdf::call(ctx, [&](fz_context* c) { return pdf_dict_get(c, resources, PDF_NAME(XObject)); });
    const int n = pdf::call(ctx, [&](fz_context* c) { return pdf_dict_len(c, xobjects); });
    for (int i = 0; i < n; ++i) {
        const char* name = pdf::call(
            ctx, [&](fz_context* c) { return pdf_to_name(c, pdf_dict_get_key(c, xobjects, i)); });
        pdf_obj* x = pdf::call(ctx, [&](fz_context* c) { return pdf_dict_get_val(c, xobjects, i); });
        const int num = pdf::call(ctx, [&](fz_context* c) { return pdf_to_num(c, x); });
        const bool image = pdf::call(ctx, [&](fz_context* c) {
            return pdf_name_eq(c, pdf_dict_get(c, x, PDF_NAME(Subtype)), PDF_NAME(Image));
        });
        // The resource name is readable only here in the dictionary. The drawing device later sees
        // just the image, which is why its width and height are recorded as the mark to recognise
        // it by.
        if (image && std::string_view(name).starts_with("OVNIMG")) {
            const int w = pdf::call(ctx, [&](fz_context* c) { return pdf_dict_get_int(c, x, PDF_NAME(Width)); });
            const int h = pdf::call(ctx, [&](fz_context* c) { return pdf_dict_get_int(c, x, PDF_NAME(Height)); });
            // Forms can nest and can refer back to themselves. Each numbered object is entered
            // once through `seen`, and the depth limit ends the descent for direct objects, which
            // have number 0 and cannot be told apart that way.
            out.insert({w, h});
        } else if (!image && depth < 4 && (num == 0 || seen.insert(num).second)) {
            pdf_obj* inner =
                pdf::call(ctx, [&](fz_context* c) { return pdf_dict_get(c, x, PDF_NAME(Resources)); });
            if (inner)
                signature_sizes(ctx, inner, out, seen, depth + 1);
        }
    }
}

// Collects where pictures of the signature's size and with a soft mask are
// drawn. Its list never grows inside MuPDF's run: room is made beforehand.
constexpr std::size_t MAX_PLACEMENTS = 64;

// A MuPDF device extended with the sizes to look for and the list to fill. `super` must stay the
// first member, because the callback casts the fz_device pointer back to this struct. Both
// pointers are borrowed from signature_placements and are valid only during its run.
struct SignatureDevice {
    fz_device super;
    const std::set<Size>* sizes;
    std::vector<fz_rect>* out;
};

void signature_image(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                     fz_color_params) {
    auto* d = reinterpret_cast<SignatureDevice*>(dev);
    // Size alone could match an unrelated picture, so a soft mask and a visible alpha are required
    // too. The capacity test keeps push_back from reallocating, since a C++ exception must not
    // pass through MuPDF's C frames; placements beyond the limit are dropped.
    if (image && image->mask && alpha > 0.0f && d->sizes->count({image->w, image->h}) &&
        d->out->size() < MAX_PLACEMENTS)
        d->out->push_back(fz_transform_rect(fz_unit_rect, ctm));
}

// Runs the page through a device whose only set callback is fill_image, so text and vector drawing
// are ignored. The rectangles come back in page space because the run uses the identity matrix.
// With no known sizes the page is not run at all.
std::vector<fz_rect> signature_placements(fz_context* ctx, fz_page* page, const std::set<Size>& sizes) {
    std::vector<fz_rect> out;
    if (sizes.empty())
        return out;
    out.reserve(MAX_PLACEMENTS);
    auto dev = pdf::own<pdf::DevicePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                            return fz_new_device_of_size(c, sizeof(SignatureDevice));
                                        }));
    auto* d = reinterpret_cast<SignatureDevice*>(dev.get());
    d->sizes = &sizes;
    d->out = &out;
    d->super.fill_image = signature_image;
    fz_device* raw = dev.get();
    pdf::run_page(ctx, page, raw, fz_identity);
    // MuPDF expects a device to be closed before it is dropped; the owning pointer does the
    // dropping when this function returns.
    pdf::call(ctx, [&](fz_context* c) { fz_close_device(c, raw); });
    return out;
}

// The share of the area's pixels that are dark enough to be ink.
double ink_share(const pdf::Page& page, const fz_rect& area, float zoom) {
    // Renders just the area in grey, so the first component of each pixel is its brightness from 0
    // (black) to 255 (white). Rows are stepped by the stride, which may be wider than w * n.
    const pdf::PixmapPtr pix = pdf::render_page_clip(page, zoom, area, pdf::ColorMode::Grey);
    fz_context* ctx = page.ctx();
    const int w = fz_pixmap_width(ctx, pix.get());
    const int h = fz_pixmap_height(ctx, pix.get());
    const int n = fz_pixmap_components(ctx, pix.get());
    const std::ptrdiff_t stride = fz_pixmap_stride(ctx, pix.get());
    const unsigned char* s = fz_pixmap_samples(ctx, pix.get());
    // An area that rounds to no pixels has no ink, and returning here also avoids dividing by zero
    // below.
    if (w <= 0 || h <= 0)
        return 0;
    long dark = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (s[y * stride + x * n] < 160)
                ++dark;
    return static_cast<double>(dark) / (static_cast<double>(w) * h);
}

// Gathers everything the page checks need in one pass, so that they work on PageInfo and do not
// open the page again. `sizes` must already cover the whole document.
PageInfo read_page(const pdf::Document& doc, int index, const std::set<Size>& sizes, float zoom) {
    PageInfo info;
    try {
        const pdf::Page page = doc.load_page(index);
        const pdf::TextPage text = page.text();
        info.text = text.plain_text();
        info.squashed = squash(info.text);
        for (pdf::TextBlock& b : text.blocks())
            for (pdf::TextLine& l : b.lines)
                info.lines.push_back(std::move(l));
        info.signatures = signature_placements(doc.ctx(), page.get(), sizes);
        const fz_rect bounds = page.bounds();
        for (const fz_rect& r : info.signatures) {
            // A signature placed partly off the page is judged by its visible part alone. One
            // placed wholly outside gives an empty area and counts as 0 ink, which page_checks
            // then reports.
            const fz_rect area = fz_intersect_rect(r, bounds);
            info.ink.push_back(fz_is_empty_rect(area) ? 0.0 : ink_share(page, area, zoom));
        }
    } catch (const pdf::PdfError&) {
        info.readable = false;
    }
    return info;
}

// ---- The page map ----

std::vector<std::string> squashed_titles(std::size_t k) {
    const std::string& title = analysis::ANNEXURE_TITLES[k];
    std::vector<std::string> out{squash(title)};
    if (const auto it = analysis::ANNEXURE_TITLE_ALIASES.find(title);
        it != analysis::ANNEXURE_TITLE_ALIASES.end())
        for (const std::string& a : it->second)
            out.push_back(squash(a));
    return out;
}

// A plain substring test on squashed text, so a mere mention of a title in running text counts as
// well. find_layout limits the effect by skipping contents pages and searching in order.
bool holds_title(const PageInfo& p, const std::vector<std::string>& titles) {
    return std::any_of(titles.begin(), titles.end(),
                       [&](const std::string& t) { return p.squashed.find(t) != std::string::npos; });
}

bool has(const std::string& s, const char* needle) {
    return s.find(needle) != std::string::npos;
}

struct Layout {
    std::array<int, 10> heading{};  // 0-based page of each title, -1 when not found in order
    int block_end = -1;             // last page of Annexure X's form
};

// Each annexure's title on the first page at or after the previous one's,
// skipping contents pages (four or more titles on one page).
Layout find_layout(const std::vector<PageInfo>& pages, std::vector<std::string>& findings) {
    Layout l;
    l.heading.fill(-1);
    std::array<std::vector<std::string>, 10> titles;
    for (std::size_t k = 0; k < 10; ++k)
        titles[k] = squashed_titles(k);
    // Contents pages are marked before the search, because a list of titles near the front would
    // otherwise be taken as the place of several annexures at once.
    std::vector<bool> contents(pages.size(), false);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        int n = 0;
        for (std::size_t k = 0; k < 10; ++k)
            n += holds_title(pages[i], titles[k]) ? 1 : 0;
        contents[i] = n >= 4;
    }
    int from = 0;
    for (std::size_t k = 0; k < 10; ++k) {
        for (int i = from; i < static_cast<int>(pages.size()); ++i)
            if (!contents[static_cast<std::size_t>(i)] && holds_title(pages[static_cast<std::size_t>(i)], titles[k])) {
                l.heading[k] = i;
                break;
            }
        if (l.heading[k] >= 0) {
            // The next search starts on this same page, not after it, because two short annexures
            // may share a page. When a title is not found, `from` stays where it was and the later
            // annexures are still searched from the last one found.
            from = l.heading[k];
            continue;
        }
        // Tells a misplaced annexure from a missing one. With Annexure III at index 5 and IV at
        // index 3, the forward search for IV starts at 5 and fails, this one finds 3, and the
        // finding names page 4 as not after Annexure III.
        int elsewhere = -1;
        for (int i = 0; i < from && elsewhere < 0; ++i)
            if (!contents[static_cast<std::size_t>(i)] && holds_title(pages[static_cast<std::size_t>(i)], titles[k]))
                elsewhere = i;
        const std::string after = k == 0 ? std::string("in the bid") : "after " + annexure_name(k - 1);
        if (elsewhere >= 0)
            findings.push_back(annexure_name(k) + " is out of order: its title is on page " +
                               std::to_string(elsewhere + 1) + ", not " + after + ".");
        else
            findings.push_back(annexure_name(k) + " was not found " + after +
                               ": a page is missing from the bid.");
    }
    if (l.heading[9] >= 0) {
        // Annexure X's form may follow its title page.
        l.block_end = l.heading[9];
        const auto anchors = analysis::ANNEXURE_BODY_ANCHORS.find(analysis::ANNEXURE_TITLES[9]);
        if (anchors != analysis::ANNEXURE_BODY_ANCHORS.end()) {
            // Looks at the title page and at most the two after it, and takes the first that holds
            // a body anchor: a title at index 20 lets the block end at 20, 21 or 22. Without an
            // anchor the block ends on the title page.
            for (int i = l.heading[9]; i <= std::min<int>(l.heading[9] + 2, static_cast<int>(pages.size()) - 1); ++i) {
                const std::string& s = pages[static_cast<std::size_t>(i)].squashed;
                if (std::any_of(anchors->second.begin(), anchors->second.end(),
                                [&](const std::string& a) { return has(s, squash(a).c_str()); })) {
                    l.block_end = i;
                    break;
                }
            }
        }
    }
    return l;
}

// A page without text passes, because a scanned cover gives nothing to judge by.
bool looks_like_cover(const PageInfo& p) {
    return p.squashed.empty() || has(p.squashed, "REQUESTFORPROPOSAL") || has(p.squashed, "RFP") ||
           has(p.squashed, "LOKSEVAKENDRA") || has(p.squashed, "TENDER");
}

bool is_supporting_type(const std::string& t) {
    using namespace analysis;
    return t == TYPE_MSME || t == TYPE_GST || t == TYPE_NETWORTH || t == TYPE_AADHAAR ||
           t == TYPE_PAN || t == TYPE_GUMASTA || t == TYPE_PROPRIETORSHIP;
}

// Pages must be added in ascending order, counted from 1. A page joins the last entry only when it
// follows directly and has the same part: pages 3, 4 and 5 as "NIT" become one entry 3 to 5.
void add_to_map(std::vector<PageMapEntry>& map, int page, const std::string& part) {
    if (!map.empty() && map.back().part == part && map.back().last == page - 1)
        map.back().last = page;
    else
        map.push_back({page, page, part});
}

// Takes a 0-based index and prints it counted from 1, with the part when the map already covers
// the page. Before map_pages has filled the map, only the number is printed.
std::string page_ref(int index, const std::vector<PageMapEntry>& map) {
    for (const PageMapEntry& e : map)
        if (e.first <= index + 1 && index + 1 <= e.last)
            return "page " + std::to_string(index + 1) + " (" + e.part + ")";
    return "page " + std::to_string(index + 1);
}

// Gives every page one part name in `part`, then folds the names into ranges. Three stretches are
// handled in turn: the pages before Annexure I, the annexure block, and what follows it. Ordering
// problems are reported along the way.
void map_pages(const std::vector<PageInfo>& pages, BidCheck& out) {
    const Layout l = find_layout(pages, out.findings);
    const int count = static_cast<int>(pages.size());
    std::vector<std::string> part(pages.size());

    const int first_annexure = l.heading[0];
    bool receipt_as_cover = false;
    if (first_annexure >= 0) {
        if (first_annexure == 0) {
            out.findings.emplace_back("The RFP cover is missing: the bid begins with Annexure I.");
        } else {
            const PageInfo& cover = pages[static_cast<std::size_t>(first_annexure - 1)];
            // The RFP wording wins over the classifier, so a cover that also speaks of payments is
            // not taken for a receipt.
            receipt_as_cover = !cover.squashed.empty() && !has(cover.squashed, "REQUESTFORPROPOSAL") &&
                               analysis::classify("", cover.text) == analysis::TYPE_PAYMENT;
            if (receipt_as_cover)
                out.findings.push_back("The RFP cover is missing: page " + std::to_string(first_annexure) +
                                       ", before Annexure I, is a payment receipt.");
            else if (!looks_like_cover(cover))
                out.findings.push_back("Page " + std::to_string(first_annexure) +
                                       ", before Annexure I, does not read as the RFP cover.");
            part[static_cast<std::size_t>(first_annexure - 1)] = "RFP cover";
        }
        // A receipt is read as one by its file's name too, which the bid no
        // longer has: every page before the cover counts as a receipt.
        for (int i = 0; i + 1 < first_annexure; ++i)
            part[static_cast<std::size_t>(i)] = "payment receipt";
        if (first_annexure == 1 && !receipt_as_cover)
            out.findings.emplace_back("No payment receipt comes before the RFP cover.");
    }

    // Each page of the annexure block belongs to the last annexure whose
    // title stands on or before it.
    int end = l.block_end;
    // Without Annexure X the block is closed at the last annexure that was found. If none was
    // found, `end` stays -1 and both loops below are skipped.
    if (end < 0)
        for (int k = 9; k >= 0 && end < 0; --k)
            end = l.heading[static_cast<std::size_t>(k)];
    for (int i = std::max(first_annexure, 0); first_annexure >= 0 && i <= end; ++i) {
        std::string names;
        for (std::size_t k = 0; k < 10; ++k) {
            const int h = l.heading[k];
            int next = count;
            for (std::size_t m = k + 1; m < 10; ++m)
                if (l.heading[m] >= 0) {
                    next = l.heading[m];
                    break;
                }
            const bool mine = h >= 0 && (h == i || (h < i && next > i) || (k == 9 && i > h));
            if (mine) {
                names.append(names.empty() ? "Annexure " : "/");
                names.append(ROMAN[k]);
            }
        }
        part[static_cast<std::size_t>(i)] = names.empty() ? "annexure block" : names;
    }

    // After the block: the RFP's own later pages and the tender documents,
    // then the supporting documents in their order.
    bool supporting = false;
    // The highest rank met so far, starting below every real rank so that the first supporting
    // document is never out of order.
    int last_rank = -1;
    for (int i = end + 1; end >= 0 && i < count; ++i) {
        const PageInfo& p = pages[static_cast<std::size_t>(i)];
        // Each page is classified alone and from its text only, with an empty file name. A later
        // page of a certificate may therefore not be recognised and falls under "supporting:
        // other".
        const std::string type = p.squashed.empty() ? "" : analysis::classify("", p.text);
        std::string name;
        if (is_supporting_type(type)) {
            supporting = true;
            name = "supporting: " + type;
            analysis::DocumentItem item;
            item.type = type;
            item.text = p.text;
            const int rank = detail::supporting_rank(item);
            if (rank < last_rank)
                out.findings.push_back("Page " + std::to_string(i + 1) + " (" + type +
                                       ") is out of the supporting documents' order.");
            // Keeping the maximum reports only the page that falls back: ranks 0, 2, 1, 2 give one
            // finding, for the third page.
            last_rank = std::max(last_rank, rank);
        } else if (supporting) {
            // Once a supporting document has been seen, the flag is not cleared, so a tender
            // document found from here on is in the wrong place.
            if (type == analysis::TYPE_NIT || type == analysis::TYPE_POST_RFP)
                out.findings.push_back("Page " + std::to_string(i + 1) + " (" + type +
                                       ") comes after the supporting documents.");
            name = p.squashed.empty() ? "supporting: scanned page" : "supporting: other";
        } else if (type == analysis::TYPE_NIT) {
            name = "NIT";
        } else if (type == analysis::TYPE_POST_RFP) {
            name = "corrigendum/addendum";
        } else {
            name = "published after Annexure X";
        }
        part[static_cast<std::size_t>(i)] = name;
    }
    for (int i = 0; i < count; ++i)
        add_to_map(out.page_map, i + 1, part[static_cast<std::size_t>(i)].empty() ? "unplaced" : part[static_cast<std::size_t>(i)]);
}

// ---- Values on the forms ----

// Labels whose value is written after them on the same row.
const std::vector<std::pair<std::size_t, std::vector<const char*>>>& value_labels() {
    // The number is the 0-based annexure: 0 is I, 1 is II, 7 is VIII and 9 is X. label_end ignores
    // case and repeated spaces, but the rest of a label's wording must match the form.
    static const std::vector<std::pair<std::size_t, std::vector<const char*>>> labels = {
        {0, {"Date:", "Place:"}},
        {1,
         {"LSK Name", "LSK District", "Name of Entity", "E-mail Address", "Mobile no",
          "Name of Authorized Signatory", "PAN Card"}},
        {7, {"Name & Complete Address", "E-Mail Address", "Mobile No"}},
        {9, {"Name & Complete Address", "E-Mail Address", "Mobile No"}},
    };
    return labels;
}

// Characters that fill or separate a blank field and are no value by themselves. "Date: ........"
// thus counts as empty, and so does a field holding only a dash.
bool is_leader(char32_t c) {
    return c == '.' || c == 0x2026 || c == '_' || c == '-' || c == 0x2013 || c == 0x2014 ||
           c == ':' || c == ';' || c == ',' || c == 0x00B7 || c == '|' || c == '/' ||
           is_white_space(c);
}

char32_t ascii_upper(char32_t c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// The right edge of `label` in the line, or nothing: matched on upper case
// with runs of spaces as one.
std::optional<float> label_end(const pdf::TextLine& line, const std::string& label) {
    std::u32string flat;
    // Runs parallel to `flat`: from[j] is the index in line.chars of the character that became
    // flat[j]. It is needed because dropped spaces shift the positions.
    std::vector<std::size_t> from;
    for (std::size_t i = 0; i < line.chars.size(); ++i) {
        const char32_t c = is_white_space(line.chars[i].c) ? U' ' : ascii_upper(line.chars[i].c);
        if (c == U' ' && (flat.empty() || flat.back() == U' '))
            continue;
        flat.push_back(c);
        from.push_back(i);
    }
    std::u32string want;
    for (char ch : label)
        want.push_back(ascii_upper(static_cast<unsigned char>(ch)));
    const std::size_t at = flat.find(want);
    if (at == std::u32string::npos)
        return std::nullopt;
    // Maps the label's last character back to the line. In "  E-mail   Address" the label "E-mail
    // Address" has 14 characters and starts at 0 in `flat`, and from[13] is 17, the final "s".
    return line.chars[from[at + want.size() - 1]].bbox.x1;
}

bool value_after(const PageInfo& page, const pdf::TextLine& line, float x) {
    // The row reaches half a line height above and below, so a value set slightly off the label's
    // baseline still counts: a label from y 100 to 112 accepts character centres from 94 to 118.
    // The minimum of 4 keeps the band usable for very flat line boxes.
    const float h = std::max(4.0f, line.bbox.y1 - line.bbox.y0);
    const float top = line.bbox.y0 - 0.5f * h;
    const float bottom = line.bbox.y1 + 0.5f * h;
    // Searches all lines of the page, because a value filled in later is often a text line of its
    // own and not part of the label's line.
    for (const pdf::TextLine& l : page.lines)
        for (const pdf::TextChar& c : l.chars) {
            const float cx = (c.bbox.x0 + c.bbox.x1) / 2;
            const float cy = (c.bbox.y0 + c.bbox.y1) / 2;
            if (cx > x + 0.5f && cy >= top && cy <= bottom && !is_leader(c.c))
                return true;
        }
    return false;
}

// First and last page (0-based) of annexure k; first is -1 when not found.
std::pair<int, int> annexure_range(const Layout& l, std::size_t k) {
    const int first = l.heading[k];
    int last = first;
    for (std::size_t m = k + 1; m < 10; ++m)
        if (l.heading[m] >= 0) {
            // Stops one page before the next annexure found, or on the same page when both share
            // it: first 6 and next 9 gives 6 to 8, next 6 gives 6 to 6. When no later title was
            // found, the range is the title page alone, except for Annexure X, which runs to
            // block_end.
            last = std::max(first, l.heading[m] - (l.heading[m] > first ? 1 : 0));
            break;
        }
    if (k == 9)
        last = std::max(first, l.block_end);
    return {first, last};
}

// Reports a label only when it was found at least once and no occurrence has a value beside it. A
// label that does not appear in the annexure's range gives no finding. The first blank occurrence
// supplies the page for the message.
void check_values(const std::vector<PageInfo>& pages, const Layout& l, BidCheck& out) {
    for (const auto& [k, labels] : value_labels()) {
        const auto [first, last] = annexure_range(l, k);
        if (first < 0)
            continue;
        // A label the fill redrew stands twice, the printed one covered:
        // one of them with its value is enough.
        for (const char* label : labels) {
            int blank_page = -1;
            bool filled = false;
            for (int i = first; i <= last && !filled; ++i) {
                const PageInfo& p = pages[static_cast<std::size_t>(i)];
                for (const pdf::TextLine& line : p.lines) {
                    const auto x = label_end(line, label);
                    if (!x)
                        continue;
                    if (value_after(p, line, *x)) {
                        filled = true;
                        break;
                    }
                    if (blank_page < 0)
                        blank_page = i;
                }
            }
            if (!filled && blank_page >= 0)
                out.findings.push_back(page_ref(blank_page, out.page_map) + ": no value after \"" + label + "\".");
        }
    }
}

// ---- The forms against the certificates ----

std::string name_key_of(const std::string& s) {
    return detail::name_key(s);
}

// What is written after the label on its row, each text line's part in its
// own order, leader runs dropped.
std::string value_text(const PageInfo& page, const pdf::TextLine& line, float x) {
    // Only runs of two or more are removed, so single dots in "Rs." or in initials survive. The
    // escaped bytes are the UTF-8 form of the ellipsis character.
    static const Regex LEADERS("[.\xE2\x80\xA6_]{2,}");
    // The same row band as in value_after; the two should be changed together, or a field could
    // count as filled while its text reads as empty.
    const float h = std::max(4.0f, line.bbox.y1 - line.bbox.y0);
    const float top = line.bbox.y0 - 0.5f * h;
    const float bottom = line.bbox.y1 + 0.5f * h;
    std::string out;
    for (const pdf::TextLine& l : page.lines) {
        std::string part;
        for (const pdf::TextChar& c : l.chars) {
            const float cx = (c.bbox.x0 + c.bbox.x1) / 2;
            const float cy = (c.bbox.y0 + c.bbox.y1) / 2;
            if (cx > x + 0.5f && cy >= top && cy <= bottom)
                append_utf8(part, c.c);
        }
        part = norm(LEADERS.replace(part, " "));
        if (!part.empty())
            out += (out.empty() ? "" : " ") + part;
    }
    return out;
}

// The first value written after `label` on annexure k, or empty.
std::string form_value(const std::vector<PageInfo>& pages, const Layout& l, std::size_t k,
                       const char* label) {
    // `first` is -1 for an annexure that was not found; the loop condition then fails at once and
    // the result is empty, which callers treat as nothing to compare.
    const auto [first, last] = annexure_range(l, k);
    for (int i = first; first >= 0 && i <= last; ++i) {
        const PageInfo& p = pages[static_cast<std::size_t>(i)];
        for (const pdf::TextLine& line : p.lines)
            if (const auto x = label_end(line, label))
                if (std::string v = value_text(p, line, *x); !v.empty())
                    return v;
    }
    return {};
}

// The lines printed above an annexure's title on its page.
std::vector<std::string> lines_above_title(const PageInfo& p, std::size_t k) {
    const std::string title = squash(std::string("ANNEXURE ") + ROMAN[k]);
    const pdf::TextLine* heading = nullptr;
    for (const pdf::TextLine& line : p.lines) {
        const std::string s = squash(line.text());
        // "ANNEXUREX" is no prefix of "ANNEXUREXI"-like words here: the roman
        // number must end where the title's words begin.
        if (s.starts_with(title) &&
            (s.size() == title.size() || std::string_view("IVX").find(s[title.size()]) == std::string_view::npos)) {
            heading = &line;
            break;
        }
    }
    std::vector<std::string> out;
    if (!heading)
        return out;
    // Page numbers and form captions above the title are no letterhead.
    static const Regex NOT_A_HEAD("^(?:page\\s*\\d+.*|\\d+|.*\\bannexure\\b.*|.*\\bformat\\b.*)$");
    for (const pdf::TextLine& line : p.lines)
        if (line.bbox.y1 <= heading->bbox.y0 + 1.0f)
            if (std::string t = norm(line.text()); squash(t).size() >= 2 && !NOT_A_HEAD.found_in(t))
                out.push_back(std::move(t));
    return out;
}

// Returns 0-based indexes for a part name, while the map counts from 1. The name must equal the
// one map_pages built, "supporting: " plus the type; if the two drift apart the list is empty and
// the comparison is skipped without a finding.
std::vector<int> pages_of(const BidCheck& out, const std::string& part) {
    std::vector<int> pages;
    for (const PageMapEntry& e : out.page_map)
        if (e.part == part)
            for (int i = e.first; i <= e.last; ++i)
                pages.push_back(i - 1);
    return pages;
}

// Compares only what could be read on both sides: an empty form value or a certificate without a
// recognisable figure or number gives no finding. A scanned certificate is therefore neither
// confirmed nor refuted here.
void check_across(const std::vector<PageInfo>& pages, const Layout& l, BidCheck& out) {
    // Annexure I's net worth against the CA certificate.
    static const Regex FIGURE("[0-9][0-9,]*(?:\\.[0-9]{1,2})?");
    const std::string form_text = form_value(pages, l, 0, "is Rs.");
    // Takes the first figure after "is Rs.", with its grouping commas and up to two decimals, such
    // as "12,34,567.00".
    if (const auto m = FIGURE.search(form_text)) {
        const profiles::Money stated = profiles::money_decimal(std::string(m->group()));
        for (int i : pages_of(out, "supporting: NETWORTH")) {
            // A certificate may state several amounts, for example for different years. One that
            // equals the form's figure is enough; otherwise the first is quoted in the finding.
            const auto amounts = detail::net_worth_amounts_in(pages[static_cast<std::size_t>(i)].text);
            if (!stated.is_zero() && !amounts.empty() &&
                std::find(amounts.begin(), amounts.end(), stated) == amounts.end())
                out.findings.push_back("Annexure I states a net worth of Rs. " + profiles::fmt_money(stated) +
                                       ", the CA certificate on page " + std::to_string(i + 1) +
                                       " states Rs. " + profiles::fmt_money(amounts.front()) + ".");
        }
    }
    // Annexure II's PAN against the PAN card and the GST certificate.
    const auto form_pans = detail::pans_in(form_value(pages, l, 1, "PAN Card"));
    if (!form_pans.empty()) {
        const std::string& pan = form_pans.front();
        for (int i : pages_of(out, "supporting: PAN")) {
            const auto shown = detail::pans_in(pages[static_cast<std::size_t>(i)].text);
            if (!shown.empty() && std::find(shown.begin(), shown.end(), pan) == shown.end())
                out.findings.push_back("Annexure II gives PAN " + pan + ", the PAN card on page " +
                                       std::to_string(i + 1) + " shows " + shown.front() + ".");
        }
        for (int i : pages_of(out, "supporting: GST")) {
            const auto gstins = detail::gstins_in(pages[static_cast<std::size_t>(i)].text);
            // A GSTIN carries the holder's PAN after the two-digit state code, so characters 3 to
            // 12 are compared: "23ABCDE1234F1Z5" gives "ABCDE1234F".
            if (!gstins.empty() &&
                std::none_of(gstins.begin(), gstins.end(), [&](const std::string& g) { return g.substr(2, 10) == pan; }))
                out.findings.push_back("Annexure II gives PAN " + pan + ", the GST certificate on page " +
                                       std::to_string(i + 1) + " is issued to PAN " +
                                       gstins.front().substr(2, 10) + ".");
        }
    }
    // The letterhead on the undertakings against Annexure II's bidder. Lines
    // that stand above the titles of Annexures II and IX too are the RFP's
    // own running header, not a letterhead.
    // What the label's own wording leaves ("/ Bidder: ...") goes.
    std::string bidder = form_value(pages, l, 1, "Name of Entity");
    if (const auto colon = bidder.rfind(':'); colon != std::string::npos)
        bidder = norm(bidder.substr(colon + 1));
    // An empty key would be found inside any letterhead and make every comparison succeed. The
    // return leaves the whole function, so a check added below would also be skipped when no
    // bidder name was read.
    if (name_key_of(bidder).empty())
        return;
    // Lines above the titles of II (index 1) and IX (index 8). Whatever the undertakings VIII and
    // X share with them is filtered out below, by exact text.
    std::set<std::string> running;
    for (std::size_t k : {std::size_t{1}, std::size_t{8}})
        if (l.heading[k] >= 0)
            for (std::string& t : lines_above_title(pages[static_cast<std::size_t>(l.heading[k])], k))
                running.insert(std::move(t));
    for (std::size_t k : {std::size_t{7}, std::size_t{9}}) {
        if (l.heading[k] < 0)
            continue;
        std::vector<std::string> head;
        for (std::string& t : lines_above_title(pages[static_cast<std::size_t>(l.heading[k])], k))
            if (!running.count(t))
                head.push_back(std::move(t));
        // Nothing but the running header stands above the title, so there is no letterhead to
        // compare.
        if (head.empty())
            continue;
        std::string all;
        for (const std::string& t : head)
            all += t + " ";
        const std::string heading_key = name_key_of(head.front());
        // The lines are joined first so that the bidder's name may stand on any of them. The
        // reverse test accepts a heading that shortens the name, but only from 4 key characters
        // on, because a shorter one could match by chance.
        const bool same = name_key_of(all).find(name_key_of(bidder)) != std::string::npos ||
                          (heading_key.size() >= 4 && name_key_of(bidder).find(heading_key) != std::string::npos);
        if (!same)
            out.findings.push_back(page_ref(l.heading[k], out.page_map) + ": the letterhead reads \"" +
                                   head.front() + "\", not the bidder of Annexure II (\"" + bidder + "\").");
    }
}

// ---- "?" runs ----

void check_unmapped(const std::vector<PageInfo>& pages, BidCheck& out) {
    // A single question mark is ordinary punctuation, so at least two are needed. The other
    // alternatives are the replacement character and two empty box symbols, each enough alone.
    // Only the first match on a page is reported.
    static const Regex RUN("\\?{2,}|\xEF\xBF\xBD|\xE2\x96\xA1|\xE2\x96\xAF");
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (const auto m = RUN.search(pages[i].text))
            out.findings.push_back(page_ref(static_cast<int>(i), out.page_map) + ": \"" +
                                   std::string(m->group()) +
                                   "\" stands where text should be (characters that could not be "
                                   "written).");
}

// ---- The checks ----

void file_checks(const pdf::Document& doc, BidCheck& out) {
    // Needs out.page_count to be set already, because the page count after the rewrite is compared
    // with it. check_bid sets it first for files that open without a password.
    fz_context* ctx = doc.ctx();
    pdf_document* pdf = doc.pdf();
    const bool encrypted = pdf::call(ctx, [&](fz_context* c) {
        return pdf_dict_get(c, pdf_trailer(c, pdf), PDF_NAME(Encrypt)) != nullptr;
    });
    if (encrypted)
        out.findings.emplace_back("The file is encrypted; the portal and the committee need it open.");
    if (pdf::call(ctx, [&](fz_context* c) { return pdf_was_repaired(c, pdf); }))
        out.findings.emplace_back(
            "The file's cross-reference table is broken: it opens only after repair.");
    // The pages are locked without the password, so the rewrite below cannot be tried; the
    // encryption finding above has been made by then.
    if (doc.needs_password())
        return;
    // A second reader's terms: the file written whole again opens with the
    // same pages.
    try {
        const pdf::Document again = pdf::Document::open_memory(pdf::write_to_memory(pdf));
        const bool repaired = pdf::call(again.ctx(), [&](fz_context* c) { return pdf_was_repaired(c, again.pdf()); });
        const int pages = again.page_count();
        // Loading each page finds damage that a page count alone would not show; a failure throws
        // PdfError and becomes the finding in the handler below.
        for (int i = 0; i < pages; ++i)
            again.load_page(i);
        if (repaired || pages != out.page_count)
            out.findings.push_back("The file does not survive a clean save: it reopens with " +
                                   std::to_string(pages) + " page(s) instead of " +
                                   std::to_string(out.page_count) + ".");
    } catch (const pdf::PdfError& e) {
        out.findings.push_back(std::string("The file does not reopen after a clean save: ") + e.what());
    }
}

// Works in two passes over the document: the first collects signature sizes from the resources,
// the second reads the pages with the complete set. The checks that follow rely on the page map,
// so map_pages runs first.
void page_checks(const pdf::Document& doc, const BidCheckOptions& o, BidCheck& out) {
    fz_context* ctx = doc.ctx();
    std::set<Size> sizes;
    std::vector<PageInfo> pages;
    for (int i = 0; i < out.page_count; ++i) {
        try {
            pdf_obj* page_obj = pdf::call(ctx, [&](fz_context* c) { return pdf_lookup_page_obj(c, doc.pdf(), i); });
            // A page may take its resources from a parent node of the page tree, which a plain
            // lookup in the page dictionary would miss.
            pdf_obj* res = pdf::call(ctx, [&](fz_context* c) { return pdf_dict_get_inheritable(c, page_obj, PDF_NAME(Resources)); });
            std::set<int> seen;
            if (res)
                signature_sizes(ctx, res, sizes, seen, 0);
        } catch (const pdf::PdfError&) {
        }
    }
    for (int i = 0; i < out.page_count; ++i)
        pages.push_back(read_page(doc, i, sizes, o.ink_zoom));

    const bool any_text = std::any_of(pages.begin(), pages.end(),
                                      [](const PageInfo& p) { return !p.squashed.empty(); });
    // Without text every title would be reported missing, so the page checks stop here with a note
    // in place of findings, and the map lists the pages as images.
    if (!any_text) {
        out.notes.emplace_back("No page holds text (the bid is flattened to images): the page map, "
                               "signatures and values could not be read from this file.");
        for (int i = 0; i < out.page_count; ++i)
            add_to_map(out.page_map, i + 1, "page image");
        return;
    }
    map_pages(pages, out);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const int index = static_cast<int>(i);
        // Must come before the signature tests: after a failed read, ink can have fewer entries
        // than signatures, and the loop below indexes both with the same number.
        if (!pages[i].readable) {
            out.findings.push_back(page_ref(index, out.page_map) + " cannot be read.");
            continue;
        }
        if (pages[i].signatures.empty()) {
            out.findings.push_back(page_ref(index, out.page_map) + ": no signature.");
            continue;
        }
        for (std::size_t s = 0; s < pages[i].signatures.size(); ++s)
            if (pages[i].ink[s] < 0.005) {
                out.findings.push_back(page_ref(index, out.page_map) +
                                       ": the signature placed there shows no ink.");
                break;
            }
    }
    // map_pages has already reported the layout's findings. The layout is worked out again only
    // for its positions, and the repeated messages are thrown away.
    std::vector<std::string> ignored;
    const Layout l = find_layout(pages, ignored);
    check_values(pages, l, out);
    check_across(pages, l, out);
    check_unmapped(pages, out);
}

}  // namespace

// Failures are recorded in the result, and the checks stop where nothing further can be read. An
// early return keeps the findings made so far.
BidCheck check_bid(const fs::path& file, const BidCheckOptions& o) {
    BidCheck out;
    out.file = file;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) {
        out.findings.push_back("The file cannot be read: " + ec.message() + ".");
        return out;
    }
    out.size = static_cast<long long>(size);
    if (o.file_checks) {
        if (out.size > o.target_bytes)
            out.findings.push_back("The file is " + mb(static_cast<double>(out.size)) +
                                   " MB, over the limit of " + std::to_string(o.target_bytes) +
                                   " bytes (28 MB).");
        if (upper(file.filename().string()).find("DRAFT") != std::string::npos)
            out.findings.push_back("The file is named a DRAFT (" + file.filename().string() +
                                   "): it is not the final bid.");
    }
    try {
        const pdf::Document doc = pdf::Document::open(file);
        // MuPDF also opens other formats, such as images, for which there is no PDF object; the
        // later checks all need one.
        if (!doc.pdf()) {
            out.findings.emplace_back("The file is not a PDF document.");
            return out;
        }
        if (doc.needs_password()) {
            out.findings.emplace_back("The file needs a password to open.");
            // Still called for a locked file, to record encryption and a repaired cross-reference
            // table; file_checks returns before it needs the pages.
            if (o.file_checks)
                file_checks(doc, out);
            return out;
        }
        out.page_count = doc.page_count();
        if (out.page_count == 0)
            out.findings.emplace_back("The file has no pages.");
        if (o.file_checks)
            file_checks(doc, out);
        if (o.page_checks)
            page_checks(doc, o, out);
    } catch (const pdf::PdfError& e) {
        // Catches errors from opening and from the checks that let them through. Size and name
        // findings made before remain in the result.
        out.findings.push_back(std::string("The file does not open as a PDF: ") + e.what());
    }
    return out;
}

// For a final file whose pages can no longer be read as text, for instance after flattening to
// images. The final file answers for size, name and opening, and the bid it was made from answers
// for signatures, values and order.
BidCheck check_bid_made_from(const fs::path& final_file, const fs::path& pages,
                             const BidCheckOptions& o) {
    BidCheckOptions file_only = o;
    file_only.page_checks = false;
    BidCheck out = check_bid(final_file, file_only);
    BidCheckOptions pages_only = o;
    pages_only.file_checks = false;
    const BidCheck inner = check_bid(pages, pages_only);
    // Skipped when the final file has no page count, because it did not open or is empty and that
    // finding is already there.
    if (inner.page_count != out.page_count && out.page_count > 0)
        out.findings.push_back("The file has " + std::to_string(out.page_count) +
                               " page(s), the bid it was made from " +
                               std::to_string(inner.page_count) + ".");
    // File name, size and page count stay those of the final file; the map and the page numbers in
    // the added findings are those of the other PDF.
    out.page_map = inner.page_map;
    out.findings.insert(out.findings.end(), inner.findings.begin(), inner.findings.end());
    out.notes.insert(out.notes.end(), inner.notes.begin(), inner.notes.end());
    return out;
}

// Plain text for reading: one line with the verdict, then findings, notes and the page ranges,
// each section left out when empty. A negative size prints as "?", and a single-page entry prints
// as "7" where a range prints as "3-5".
std::string check_report(const BidCheck& c) {
    std::string r = c.file.filename().string() + ": " + (c.passed() ? "PASS" : "FAIL") + " (" +
                    std::to_string(c.page_count) + " page(s), " +
                    (c.size >= 0 ? mb(static_cast<double>(c.size)) : std::string("?")) + " MB)\n";
    for (const std::string& f : c.findings)
        r += "  FINDING: " + f + "\n";
    for (const std::string& n : c.notes)
        r += "  NOTE: " + n + "\n";
    if (!c.page_map.empty()) {
        r += "  Pages:\n";
        for (const PageMapEntry& e : c.page_map)
            r += "    " + (e.first == e.last ? std::to_string(e.first)
                                               : std::to_string(e.first) + "-" + std::to_string(e.last)) +
                 ": " + e.part + "\n";
    }
    return r;
}

nlohmann::ordered_json to_json(const BidCheck& c) {
    nlohmann::ordered_json j;
    j["file"] = c.file.string();
    j["size"] = c.size;
    j["pages"] = c.page_count;
    j["passed"] = c.passed();
    j["findings"] = c.findings;
    j["notes"] = c.notes;
    // Set to an array explicitly, so that a bid without a map gives [] and readers need not handle
    // a missing or null key. The ordered type keeps the keys in the order written here.
    j["page_map"] = nlohmann::ordered_json::array();
    for (const PageMapEntry& e : c.page_map)
        j["page_map"].push_back({{"first", e.first}, {"last", e.last}, {"part", e.part}});
    return j;
}

}  // namespace ovn::assembly
