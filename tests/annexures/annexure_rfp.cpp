#include "annexure_rfp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include "app/analysis/annexure_headings.h"
#include "app/analysis/pdf_text.h"
#include "app/common/regex.h"
#include "app/common/text.h"
#include "app/pdf/handles.h"
#include "app/pdf/render.h"
#include "app/pdf/save.h"
#include "app/pdfedit/label_blank.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_util.h"
#include "app/pdfedit/text_walker.h"
#include "fixture_registry.h"

namespace ovn::annexures::testing {

namespace {

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + p.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Number of streams the page's Contents holds: the array's length, 1 for a single stream, 0 for a
// page without content.
int content_count(const pdfedit::PdfPage& page) {
    fz_context* ctx = pdf::context();
    pdf_obj* c = pdf_dict_get(ctx, page.obj, PDF_NAME(Contents));
    if (pdf_is_array(ctx, c))
        return pdf_array_len(ctx, c);
    return pdf_is_stream(ctx, c) ? 1 : 0;
}

std::string stream_text(pdf_obj* s) {
    fz_context* ctx = pdf::context();
    auto buf = pdf::own<pdf::BufferPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_load_stream(c, s); }));
    return pdf::buffer_to_string(ctx, buf.get());
}

}  // namespace

// The table maps a name to a function that builds the PDF bytes; at() throws for an unknown name.
// The extra 0 picks the private constructor that takes bytes, since a lone string would be read as
// a fixture name.
AnnexureRfp::AnnexureRfp(const std::string& fixture_name)
    : AnnexureRfp(fixtures::fixture_table().at(fixture_name)(), 0) {}

AnnexureRfp AnnexureRfp::model() {
    return AnnexureRfp(read_all(OVN_MODEL_RFP_PDF), 0);
}

AnnexureRfp AnnexureRfp::from_bytes(const std::string& bytes) {
    return AnnexureRfp(bytes, 0);
}

// bytes_ has to be declared first, as both documents are opened from it, and out_ before session_,
// which is built on its pdf.
AnnexureRfp::AnnexureRfp(std::string bytes, int)
    : bytes_(std::move(bytes)),
      out_(pdf::Document::open_memory(bytes_)),
      src_(pdf::Document::open_memory(bytes_)),
      session_(std::make_unique<pdfedit::EditSession>(out_.pdf())) {
    for (int n = 0; n < out_.page_count(); ++n) {
        const pdfedit::PdfPage p = pdfedit::pdf_page_at(out_.pdf(), n);
        pages_.emplace_back(p);
        session_->measure_page(p, src_.get(), n);
        original_streams_.push_back(content_count(p));
    }
    auto reader = analysis::PageTextReader::adopt(pdf::Document::open_memory(bytes_));
    const auto found = analysis::find_headings(reader, analysis::ANNEXURE_TITLES);
    for (int i = 1; i <= 10; ++i) {
        const std::string& title = analysis::annexure_title(i);
        int p = found.at(title);
        const bool body = i != 1 && i != 6 && i != 7;
        if (body)
            p = analysis::resolve_body_page(reader, p,
                                            analysis::ANNEXURE_BODY_ANCHORS.at(title));
        headings_.push_back(p);
    }
}

pdfedit::PdfPage AnnexureRfp::page(int n) const {
    return pdfedit::pdf_page_at(out_.pdf(), n);
}

int AnnexureRfp::annexure(int number) {
    return headings_.at(static_cast<size_t>(number - 1));
}

std::vector<pdfedit::TextPosition> AnnexureRfp::drawn(int n) {
    // Runs of the streams the fills appended: walk a copy of the page
    // whose contents are those streams alone.
    fz_context* ctx = pdf::context();
    const pdfedit::PdfPage p = page(n);
    pdf_obj* contents = pdf_dict_get(ctx, p.obj, PDF_NAME(Contents));
    if (!pdf_is_array(ctx, contents))
        return {};
    // A page that came with one stream is read from index 3. A page with an array that nothing was
    // drawn on is shorter than skip, so the loop adds nothing and no text is found.
    const int skip = original_streams_.at(static_cast<size_t>(n)) + 2;  // own content and q/Q
    auto tail = pdf::own<pdf::ObjPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_array(c, out_.pdf(), 8); }));
    for (int i = skip; i < pdf_array_len(ctx, contents); ++i)
        pdf::call(ctx, [&](fz_context* c) {
            pdf_array_push(c, tail.get(), pdf_array_get(c, contents, i));
        });
    // Putting the tail into the dictionary drops the page's reference to the old contents, so a
    // reference is held here until they are put back.
    auto saved = pdf::keep_obj(ctx, contents);
    pdf::call(ctx, [&](fz_context* c) { pdf_dict_put(c, p.obj, PDF_NAME(Contents), tail.get()); });
    std::vector<pdfedit::TextPosition> out;
    pdfedit::EditSession scratch(out_.pdf());
    out = pdfedit::text_positions(scratch, p);
    // The page gets its full contents back, or later fills, renderings and saves would lose what
    // was printed on it.
    pdf::call(ctx, [&](fz_context* c) { pdf_dict_put(c, p.obj, PDF_NAME(Contents), saved.get()); });
    return out;
}

std::optional<pdfedit::TextPosition> AnnexureRfp::drawn_text(int n, const std::string& text) {
    for (auto& t : drawn(n))
        if (t.text == text)
            return t;
    return std::nullopt;
}

std::optional<AnnexureRfp::Box> AnnexureRfp::text_box(int n, const std::string& text,
                                                      double baseline) {
    fz_context* ctx = pdf::context();
    auto page = pdf::own<pdf::PagePtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) {
            return reinterpret_cast<fz_page*>(pdf_load_page(c, out_.pdf(), n));
        }));
    const fz_rect bounds =
        pdf::call(ctx, [&](fz_context* c) { return fz_bound_page(c, page.get()); });
    auto stext =
        pdf::own<pdf::StextPagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                        return fz_new_stext_page_from_page(c, page.get(), nullptr);
                                    }));
    constexpr int MAX_HITS = 32;
    fz_quad quads[MAX_HITS];
    int marks[MAX_HITS];
    const int hits = pdf::call(ctx, [&](fz_context* c) {
        return fz_search_stext_page(c, stext.get(), text.c_str(), marks, quads, MAX_HITS);
    });
    const double H = bounds.y1 - bounds.y0;
    std::optional<Box> best;
    for (int i = 0; i < hits;) {
        fz_rect r = fz_rect_from_quad(quads[i]);
        for (++i; i < hits && !marks[i]; ++i)
            r = fz_union_rect(r, fz_rect_from_quad(quads[i]));
        const Box b{r.x0, H - r.y1, r.x1, H - r.y0};
        auto off = [&](const Box& x) { return std::abs(x.y0 - baseline); };
        if (!best || off(b) < off(*best))
            best = b;
    }
    return best;
}

std::string AnnexureRfp::overlay(int n) {
    fz_context* ctx = pdf::context();
    pdf_obj* contents = pdf_dict_get(ctx, page(n).obj, PDF_NAME(Contents));
    std::string out;
    if (!pdf_is_array(ctx, contents))
        return out;
    const int skip = original_streams_.at(static_cast<size_t>(n)) + 2;
    for (int i = skip; i < pdf_array_len(ctx, contents); ++i)
        out += stream_text(pdf_array_get(ctx, contents, i));
    return out;
}

std::vector<pdfedit::TextPosition> AnnexureRfp::printed(int n) {
    pdfedit::EditSession scratch(src_.pdf());
    return pdfedit::text_positions(scratch, pdfedit::pdf_page_at(src_.pdf(), n));
}

std::vector<AnnexureRfp::Word> AnnexureRfp::printed_words(int n) {
    fz_context* ctx = pdf::context();
    auto page = pdf::own<pdf::PagePtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) {
            return reinterpret_cast<fz_page*>(pdf_load_page(c, src_.pdf(), n));
        }));
    const fz_rect bounds =
        pdf::call(ctx, [&](fz_context* c) { return fz_bound_page(c, page.get()); });
    auto stext =
        pdf::own<pdf::StextPagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                        return fz_new_stext_page_from_page(c, page.get(), nullptr);
                                    }));
    const double H = bounds.y1 - bounds.y0;
    std::vector<Word> out;
    for (fz_stext_block* b = stext->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            Word w;
            fz_rect r = fz_empty_rect;
            auto flush = [&] {
                if (!w.text.empty())
                    out.push_back({w.text, {r.x0, H - r.y1, r.x1, H - r.y0}});
                w.text.clear();
                r = fz_empty_rect;
            };
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                if (ch->c == ' ' || ch->c == 0xA0) {
                    flush();
                    continue;
                }
                char buf[8];
                const int len = fz_runetochar(buf, ch->c);
                w.text.append(buf, static_cast<size_t>(len));
                r = fz_union_rect(r, fz_rect_from_quad(ch->quad));
            }
            flush();
        }
    }
    return out;
}

std::vector<std::pair<pdfedit::TextPosition, AnnexureRfp::Box>> AnnexureRfp::drawn_boxes(int n) {
    std::vector<std::pair<pdfedit::TextPosition, Box>> out;
    for (const auto& t : drawn(n)) {
        if (norm(t.text).empty())
            continue;
        auto b = text_box(n, norm(t.text), t.y);
        if (!b || std::fabs(b->x0 - t.x) > 3 || std::fabs(b->y0 - t.y) > t.size)
            b = Box{t.x, t.y - 0.25 * t.size, t.x + pdfedit::approx_text_width(t.text, t.size),
                    t.y + 0.8 * t.size};
        out.emplace_back(t, *b);
    }
    return out;
}

std::vector<std::string> AnnexureRfp::leaders_left(int n) {
    constexpr float ZOOM = 2.0f;
    const std::vector<Word> words = printed_words(n);
    const auto values = drawn_boxes(n);
    auto before = pdf::render_page(src_, n, ZOOM);
    auto after = pdf::render_page(out_, n, ZOOM);
    const double H = pdfedit::page_height(page(n));
    auto dark = [](const fz_pixmap* p, int x, int y) {
        if (x < 0 || y < 0 || x >= p->w || y >= p->h)
            return false;
        const unsigned char* px = p->samples + static_cast<ptrdiff_t>(y) * p->stride +
                                  static_cast<ptrdiff_t>(x) * p->n;
        return std::min({px[0], px[1], px[2]}) < 140;
    };
    auto in_value = [&](double x, double y) {
        for (const auto& [t, b] : values)
            if (x >= b.x0 - 0.5 && x <= b.x1 + 0.5 && y >= b.y0 - 0.5 && y <= b.y1 + 0.5)
                return true;
        return false;
    };
    std::vector<std::string> left;
    for (const Word& l : words) {
        if (!pdfedit::is_leader(l.text))
            continue;
        bool beside_value = false;
        for (const auto& [t, b] : values) {
            if (t.y < l.box.y0 - 1 || t.y > (l.box.y0 + l.box.y1) / 2)
                continue;  // not on the leader's line
            const double gap0 = std::min(l.box.x1, b.x1), gap1 = std::max(l.box.x0, b.x0);
            const bool word_between = std::any_of(words.begin(), words.end(), [&](const Word& w) {
                return !pdfedit::is_leader(w.text) && w.text != ":" && w.text != "-" &&
                       w.box.x0 >= gap0 - 0.5 && w.box.x1 <= gap1 + 0.5 &&
                       w.box.y0 < l.box.y1 && w.box.y1 > l.box.y0;
            });
            beside_value = beside_value || !word_between;
        }
        if (!beside_value)
            continue;
        int ink = 0;
        for (int py = static_cast<int>((H - l.box.y1) * ZOOM); py <= (H - l.box.y0) * ZOOM; ++py)
            for (int px = static_cast<int>(l.box.x0 * ZOOM); px <= l.box.x1 * ZOOM; ++px)
                ink += dark(before.get(), px, py) && dark(after.get(), px, py) &&
                       !in_value(px / double{ZOOM}, H - py / double{ZOOM});
        if (ink > 2)
            left.push_back(l.text);
    }
    return left;
}

void AnnexureRfp::save_source(const std::filesystem::path& path) const {
    std::ofstream(path, std::ios::binary) << bytes_;
}

void AnnexureRfp::save_output(const std::filesystem::path& path) const {
    pdf::save_pdf(pdf::context(), out_.pdf(), path, {});
}

void AnnexureRfp::render(int n, const std::string& name) {
    const char* dir = std::getenv("OVN_ANNEXURES_RENDER_DIR");
    if (!dir || !*dir)
        return;
    auto pix = pdf::render_page(out_, n, 1.5f);
    pdf::write_png(pdf::context(), pix.get(), std::filesystem::path(dir) / (name + ".png"));
}

std::filesystem::path unicode_font_file() {
    return OVN_UNICODE_FONT_FILE;
}

const signatures::SignatureAsset& signature() {
    static const signatures::SignatureAsset asset = [] {
        fz_context* ctx = pdf::context();
        const int w = 400, h = 160;
        auto pix = pdf::own<pdf::PixmapPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                                 return fz_new_pixmap(c, fz_device_rgb(c), w, h,
                                                                      nullptr, 0);
                                             }));
        unsigned char* px = fz_pixmap_samples(ctx, pix.get());
        const ptrdiff_t stride = fz_pixmap_stride(ctx, pix.get());
        // White paper with a dark blue stroke across it.
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Rows are stride bytes apart; without an alpha channel a pixel takes three bytes.
                unsigned char* p = px + y * stride + x * 3;
                // A band sloping from (0, 20) towards (400, 140) and a flat one around y = 130. At
                // x = 200 the slope's centre is 20 + 60 = 80, so rows 75 to 85 are ink there, and
                // rows 127 to 133.
                const bool ink = std::abs((y - 20) - (x * 120) / w) < 6 || std::abs(y - 130) < 4;
                p[0] = ink ? 20 : 255;
                p[1] = ink ? 30 : 255;
                p[2] = ink ? 140 : 255;
            }
        }
        // The process id keeps test programs that run side by side from writing the same file.
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() /
            ("ovn_annexure_test_signature_" + std::to_string(::getpid()) + ".png");
        pdf::write_png(ctx, pix.get(), path);
        signatures::SignatureAsset a;
        a.path = path;
        a.width = w;
        a.height = h;
        return a;
    }();
    return asset;
}

std::vector<AnnexureRfp::Placed> AnnexureRfp::signatures(int n) {
    // Matches an image placed by "width 0 0 height x y cm". The groups are then put in Placed's
    // order: 135 0 0 54 105 72 gives x 105, y 72, width 135, height 54. Width and height allow no
    // minus sign, so a mirrored image is not found.
    static const Regex image("q ([0-9.]+) 0 0 ([0-9.]+) (-?[0-9.]+) (-?[0-9.]+) cm /OVNIMG[0-9]+ Do Q",
                             Regex::CaseSensitive);
    std::vector<Placed> out;
    const std::string text = overlay(n);
    for (const auto& m : image.find_all(text)) {
        out.push_back({std::stod(std::string(m.group(3))), std::stod(std::string(m.group(4))),
                       std::stod(std::string(m.group(1))), std::stod(std::string(m.group(2)))});
    }
    return out;
}

profiles::BidderRecord proprietor() {
    profiles::BidderRecord f = profiles::empty_bidder_record();
    f["constitution"] = "Proprietorship";
    f["firm_name"] = "SHREE GANESH COMPUTERS";
    f["proprietor_name"] = "RAMESH KUMAR SHARMA";
    f["father_name"] = "SURESH CHANDRA SHARMA";
    f["dob"] = "14/08/1986";
    f["pan"] = "ABCPS1234K";
    f["aadhaar"] = "4321 8765 2109";
    f["gstin"] = "23ABCPS1234K1Z5";
    f["email"] = "ganesh.computers@example.org";
    f["mobile"] = "9826012345";
    // Empty, which makes Annexure II write NA in the telephone row.
    f["telephone"] = "";
    f["address"] = "12, Station Road, Near Bus Stand, Ashta, District Sehore (M.P.)";
    f["state"] = "MADHYA PRADESH";
    f["division"] = "BHOPAL";
    f["district"] = "SEHORE";
    f["tehsil"] = "ASHTA";
    f["block"] = "ASHTA";
    f["locality"] = "STATION ROAD";
    f["gram_panchayat"] = "NA";
    f["pin"] = "466116";
    f["net_worth"] = 1500000.5;
    f["place"] = "Ashta";
    // Two registrations, one to a line. Annexure II draws a line for each, which is why its tests
    // expect j) at 20 + 2 x 11.5 below row i).
    f["entity_regs"] =
        "UDYAM-MP-36-0012345 dated 02/05/2021\nGSTIN 23ABCPS1234K1Z5 dated 10/07/2019";
    return f;
}

analysis::RfpRecord sehore_rfp() {
    analysis::RfpRecord r;
    r.path = "rfp.pdf";
    r.ref_no = "1384/DeGS/2026";
    r.rfp_date = "12.03.2026";
    r.district = "SEHORE";
    r.lsk = "ASHTA";
    return r;
}

// Other exceptions pass through and fail the test, so they cannot be mistaken for the refusal a
// test expects.
std::string failure_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const pdfedit::LayoutError& e) {
        return e.what();
    }
    return "(no failure)";
}

std::string case_name(std::string fixture) {
    fixture = fixture.substr(fixture.find('/') + 1);
    for (char& c : fixture)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return fixture;
}

}  // namespace ovn::annexures::testing
