/*
 * Turns tender records into CSV text or a PDF table, each built whole in memory before a file is
 * written. For the PDF, live_tenders_pdf settles the columns and the page count, page_content
 * turns one slice of the records into drawing operators through PageContent, and MuPDF assembles
 * the pages. LivePdfMeasure decides where a cell is cut; it assumes the same "?" replacement and
 * the same regular Helvetica that the drawing uses, so measuring and drawing have to change
 * together.
 */
#include "app/live/live_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/common/atomic_file.h"
#include "app/common/build_settings.h"
#include "app/common/text.h"
#include "app/common/utf8.h"
#include "app/pdf/context.h"

namespace ovn::live {
namespace {

// A number for a content stream. to_chars ignores the process locale, which
// a GUI may have changed.
std::string fixed(double v, int decimals) {
    // to_chars would write "nan" or "inf", which are not numbers in a content stream, so such a
    // value becomes zero.
    if (!std::isfinite(v))
        v = 0;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

// The Windows-1252 code of `c` as the table's fonts (WinAnsi) draw it, or
// nothing for a character the code page lacks.
std::optional<unsigned char> win_ansi_code(char32_t c) {
    // The range check comes before the cast, because a larger char32_t could turn negative as an
    // int.
    if (c > 0x10FFFF)
        return std::nullopt;
    // MuPDF answers -1 for a character that has no code in the code page.
    const int code = fz_windows_1252_from_unicode(static_cast<int>(c));
    if (code < 0 || code > 255)
        return std::nullopt;
    return static_cast<unsigned char>(code);
}

// A PDF literal string of UTF-8 `text` in Windows-1252; characters outside
// the code page print as "?", control characters are written escaped.
std::string pdf_literal(std::string_view text) {
    // Each character becomes exactly one byte before escaping, which is why LivePdfMeasure can add
    // up widths character by character.
    std::string out = "(";
    for (char32_t c : utf8_to_u32(text)) {
        const unsigned char b = win_ansi_code(c).value_or('?');
        // Parentheses delimit the string and a backslash starts an escape, so they are escaped
        // themselves: "a(b" goes out as "(a\(b)".
        if (b == '\\' || b == '(' || b == ')') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 0x20) {
            // Three octal digits are written even for a small code, so that a digit following in
            // the text is not read into the escape: a line feed before "7" gives "\0127".
            char oct[8];
            std::snprintf(oct, sizeof oct, "\\%03o", b);
            out += oct;
        } else {
            out += static_cast<char>(b);
        }
    }
    out += ')';
    return out;
}

// The approximate width measure of the page overlays, per character in em:
// narrow punctuation and letters 0.28, the widest signs 0.86, other capitals
// and digits 0.62, anything else 0.52.
double approx_em(char32_t c) {
    // The order of the tests matters: "I" and "1" count as narrow, and "M" and "W" as wide, before
    // the range of capitals and digits below can claim them.
    static const std::u32string narrow = U" ilI1.,:;()[]'";
    static const std::u32string wide = U"MW@#%&";
    if (narrow.find(c) != std::u32string::npos)
        return 0.28;
    if (wide.find(c) != std::u32string::npos)
        return 0.86;
    // Beyond ASCII this takes in the accented Latin-1 capitals, without the multiplication sign
    // 0xD7 that sits among them, and the Devanagari digits.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x0966 && c <= 0x096F))
        return 0.62;
    return 0.52;
}

// Needs no font and no MuPDF context, unlike LivePdfMeasure::width. "MP" at size 10 gives (0.86 +
// 0.62) * 10 = 14.8 points.
double approx_width(std::string_view text, double size) {
    double total = 0;
    for (char32_t c : utf8_to_u32(text))
        total += approx_em(c);
    return total * size;
}

// --- CSV ---

bool runs_as_formula(std::string_view value) {
    if (value.empty())
        return false;
    // Looking at one byte is enough, as no byte of a multi-byte UTF-8 character equals one of
    // these ASCII characters.
    switch (value.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

// --- PDF ---

struct Colour {
    // Parts from 0 to 1, as the PDF operators rg and RG take them.
    double r = 0, g = 0, b = 0;
};
constexpr Colour BLACK{0, 0, 0};
constexpr Colour TITLE_BLUE{0.08, 0.12, 0.62};
constexpr Colour BRAND_ORANGE{0.85, 0.42, 0.12};
constexpr Colour grey(double v) {
    return {v, v, v};
}

// Baselines and rules in points down from the top edge. FIRST_ROW_TOP equals margin, title band
// and header row together (28 + 46 + 20 = 94), the same sum that live_pdf_rows_per_page takes off
// the page height, so a change to those constants has to be carried over here.
constexpr double TITLE_Y = 42;
constexpr double SUBTITLE_Y = 58;
constexpr double HEADER_TEXT_Y = 87;
constexpr double HEADER_RULE_Y = 91;
constexpr double FIRST_ROW_TOP = 94;
constexpr double FOOTER_RULE_Y = LIVE_PDF_PAGE_H - LIVE_PDF_MARGIN + 4;  // 571.28
constexpr double FOOTER_TEXT_Y = FOOTER_RULE_Y + 10;                     // 581.28
constexpr double RIGHT_EDGE = LIVE_PDF_PAGE_W - LIVE_PDF_MARGIN;         // 813.89

// In the order of LIVE_COLUMN_HEADINGS and of the column numbers in live_cell_text. The two
// indexes below have to point at the date columns of that order.
constexpr std::array<double, LIVE_COLUMN_COUNT> LAID_DOWN_WIDTHS = {92, 150, 168, 118, 82, 90, 150};
constexpr std::size_t PUBLISH_COLUMN = 4;
constexpr std::size_t CLOSING_COLUMN = 5;
// Room a cell keeps free beside its text.
constexpr double CELL_ROOM = 6;
// The widest date-time of the portal's forms by the approximate measure.
constexpr std::string_view WIDEST_DATE = "00-May-0000 00:00 PM";

// Content-stream operators for a page drawn from the top-left corner, y down.
class PageContent {
public:
    // The q and Q pair keeps colour and font from carrying over to the next operator. OVNB and OVN
    // must be the names that live_tenders_pdf puts into the font resources. PDF counts y from the
    // bottom edge, so y = 42 is written as 595.28 - 42 = 553.28.
    void text(double x, double y, std::string_view value, double size, bool bold, Colour c) {
        if (value.empty())
            return;
        out_ += "q " + colour(c) + " rg BT /" + (bold ? "OVNB " : "OVN ") + fixed(size, 2) +
                " Tf 1 0 0 1 " + fixed(x, 2) + " " + fixed(LIVE_PDF_PAGE_H - y, 2) + " Tm " +
                pdf_literal(value) + " Tj ET Q\n";
    }
    // Lines take the stroke colour (RG), where text takes the fill colour (rg).
    void rule(double x0, double x1, double y, double width, Colour c) {
        const std::string py = fixed(LIVE_PDF_PAGE_H - y, 2);
        out_ += "q " + colour(c) + " RG " + fixed(width, 2) + " w " + fixed(x0, 2) + " " + py +
                " m " + fixed(x1, 2) + " " + py + " l S Q\n";
    }
    const std::string& str() const { return out_; }

private:
    static std::string colour(Colour c) {
        return fixed(c.r, 3) + " " + fixed(c.g, 3) + " " + fixed(c.b, 3);
    }
    std::string out_;
};

// Draws `count` records starting at records[first]; the caller keeps that range inside the vector.
// `page` counts from 1. The number of tenders in the subtitle is that of the whole list, not of
// this page.
std::string page_content(const std::vector<LiveTenderRecord>& records, std::size_t first,
                         std::size_t count, int page, int pages, const LivePdfInfo& info,
                         const std::array<LivePdfColumn, LIVE_COLUMN_COUNT>& columns,
                         LivePdfMeasure& measure) {
    PageContent pc;
    pc.text(LIVE_PDF_MARGIN, TITLE_Y, "LIVE LSK TENDER MONITOR - MP TENDERS", 15, true, TITLE_BLUE);
    pc.text(LIVE_PDF_MARGIN, SUBTITLE_Y,
            "Generated: " + format_live_moment(info.moment) + "  |  " +
                std::to_string(records.size()) + " tender(s) listed  |  Page " +
                std::to_string(page) + " of " + std::to_string(pages),
            8.6, false, grey(0.25));
    const std::string brand = info.title + "  |  " + info.site_label;
    // Right-aligned by estimate: the width is taken at 9.3 while the text is drawn at 9, which
    // together with the 4 points moves it left, away from the margin.
    pc.text(RIGHT_EDGE - 4 - approx_width(brand, 9.3), TITLE_Y, brand, 9, true,
            BRAND_ORANGE);
    pc.rule(LIVE_PDF_MARGIN, RIGHT_EDGE, FOOTER_RULE_Y, 0.4, grey(0.82));
    pc.text(LIVE_PDF_MARGIN, FOOTER_TEXT_Y, brand, 7.6, false, grey(0.4));

    for (const auto& col : columns)
        pc.text(col.x + 2, HEADER_TEXT_Y, col.label, 8.6, true, BLACK);
    pc.rule(LIVE_PDF_MARGIN, RIGHT_EDGE, HEADER_RULE_Y, 0.7, BLACK);

    for (std::size_t k = 0; k < count; ++k) {
        const LiveTenderRecord& r = records[first + k];
        // On a full page the last row has k = 28: it starts at 94 + 28 * 16 = 542 and its rule
        // lies at 555, above the footer rule at 571.28.
        const double top = FIRST_ROW_TOP + static_cast<double>(k) * LIVE_PDF_ROW_H;
        // Judged against the export's moment rather than the clock, so that all pages agree with
        // the "Generated:" line however long the drawing takes.
        const std::string status = live_closing_status(r.closing_date, info.moment);
        // Holds the text behind the view that live_cell_text may return, so it has to outlive the
        // cell_text call that reads it.
        std::string scratch;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            pc.text(columns[c].x + 2, top + 11,
                    measure.cell_text(live_cell_text(r, c, status, scratch), columns[c].width),
                    LIVE_PDF_TEXT_SIZE, false, BLACK);
        }
        pc.rule(LIVE_PDF_MARGIN, RIGHT_EDGE, top + 13, 0.3, grey(0.82));
    }
    return pc.str();
}

// A Type1 font of the standard 14 with WinAnsi encoding, as an indirect object.
pdf::ObjPtr standard_font(fz_context* ctx, pdf_document* doc, const char* base) {
    auto font = pdf::own<pdf::ObjPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_add_new_dict(c, doc, 4); }));
    // The encoding has to stay WinAnsi because pdf_literal writes Windows-1252 bytes. No font file
    // is embedded, as PDF viewers supply the standard 14 themselves.
    pdf::call(ctx, [&](fz_context* c) {
        pdf_dict_put(c, font.get(), PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(c, font.get(), PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(c, font.get(), PDF_NAME(BaseFont), base);
        pdf_dict_put(c, font.get(), PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    });
    return font;
}

}  // namespace

std::string live_export_file_name(std::string_view extension, LocalTime today) {
    // Letters, digits, "_" and "-" only: safe as a file name as it stands.
    return "Live_LSK_Tenders_" + format_live_day(today) + std::string(extension);
}

// The apostrophe goes in before the quoting test, so it ends up inside the quotes: the value
// =A1,B1 becomes "'=A1,B1" with the double quotes written. A value starting with a carriage return
// gets both treatments, one starting with a tab only the apostrophe.
std::string csv_field(std::string_view value) {
    std::string v(value);
    if (runs_as_formula(v))
        v.insert(v.begin(), '\'');
    if (v.find_first_of(",\"\r\n") == std::string::npos)
        return v;
    std::string quoted = "\"";
    for (char c : v) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string live_tenders_csv(const std::vector<LiveTenderRecord>& records) {
    // The byte-order mark lets spreadsheet programs recognise the text as UTF-8.
    std::string out = "\xEF\xBB\xBF";
    auto line = [&out](std::initializer_list<std::string_view> cells) {
        bool first_cell = true;
        for (std::string_view c : cells) {
            if (!first_cell)
                out += ',';
            out += csv_field(c);
            first_cell = false;
        }
        out += "\r\n";
    };
    // Without records the file still has this header row. The closing status of the PDF table has
    // no column here, since it would be out of date once the file is opened later.
    line({"District", "LSK Name", "Ref. No.", "Tender ID", "Publish Date", "Closing Date"});
    for (const auto& r : records) {
        // Values go out as stored, not normalised as the PDF cells are; just the LSK name may be
        // replaced by its display form.
        const std::string lsk = live_lsk_display(r);
        line({r.district, lsk, r.ref_no, r.tender_id, r.publish_date, r.closing_date});
    }
    return out;
}

void write_live_tenders_csv(const std::vector<LiveTenderRecord>& records,
                            const std::filesystem::path& path) {
    write_file_atomically(path, live_tenders_csv(records), ".tmp");
}

// (595.28 - 56 - 46 - 20) / 16 = 29.58, rounded down to 29. The lower bound of 1 also keeps
// live_pdf_page_count from dividing by zero.
int live_pdf_rows_per_page() {
    const double room =
        LIVE_PDF_PAGE_H - 2 * LIVE_PDF_MARGIN - LIVE_PDF_TITLE_BAND - LIVE_PDF_HEADER_ROW;
    return std::max(1, static_cast<int>(std::floor(room / LIVE_PDF_ROW_H)));
}

// Rounds up: 29 rows take one page and 30 take two. Zero rows divide to 0 and are raised to 1, so
// an empty list still gets a page with its headings.
int live_pdf_page_count(std::size_t rows) {
    const auto per = static_cast<std::size_t>(live_pdf_rows_per_page());
    return std::max(1, static_cast<int>((rows + per - 1) / per));
}

std::array<LivePdfColumn, LIVE_COLUMN_COUNT> live_pdf_columns() {
    std::array<double, LIVE_COLUMN_COUNT> w = LAID_DOWN_WIDTHS;
    // The date columns hold the widest date-time the portal writes, so that
    // no closing time loses its AM/PM to the "..." cut.
    LivePdfMeasure measure;
    // The approximate measure alone gives 11.46 em * 7.6 + 6 = 93.1 points, more than the 82 and
    // 90 laid down, so both date columns grow.
    const double date_width = measure.width(WIDEST_DATE, LIVE_PDF_TEXT_SIZE) + CELL_ROOM;
    for (std::size_t k : {PUBLISH_COLUMN, CLOSING_COLUMN})
        w[k] = std::max(w[k], date_width);

    const double room = RIGHT_EDGE - LIVE_PDF_MARGIN;
    double total = 0;
    for (double v : w)
        total += v;
    if (total > room) {
        // The widest columns come down to one common width c, the sum over
        // all columns of min(width, c) being the room.
        std::array<double, LIVE_COLUMN_COUNT> sorted = w;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        // Walks down the sorted widths, lowering the k + 1 widest columns together to the next
        // width until the excess is used up. With 93.1 for the dates the total is 864.2 and the
        // excess 78.3: going from 168 to 150 takes 18, the tie at 150 takes nothing, and the
        // remaining 60.3 spread over three columns gives a cap of 129.9. The date columns lie
        // below that and keep their full width.
        double excess = total - room;
        double cap = sorted[0];
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            // Zero after the last column lets the final step take whatever excess remains.
            const double next = k + 1 < sorted.size() ? sorted[k + 1] : 0;
            const double take = (cap - next) * static_cast<double>(k + 1);
            if (take >= excess) {
                cap -= excess / static_cast<double>(k + 1);
                break;
            }
            excess -= take;
            cap = next;
        }
        for (double& v : w)
            v = std::min(v, cap);
    }
    std::array<LivePdfColumn, LIVE_COLUMN_COUNT> cols;
    double x = LIVE_PDF_MARGIN;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        cols[k] = {LIVE_COLUMN_HEADINGS[k], x, w[k]};
        x += w[k];
    }
    return cols;
}

// Loads the regular Helvetica, the face in which the table cells are drawn; the bold headings are
// not measured with it. The context is kept because em() asks the font for advances later.
LivePdfMeasure::LivePdfMeasure() {
    fz_context* ctx = pdf::context();
    font_ = pdf::own<pdf::FontPtr>(
        ctx, pdf::call(ctx, [](fz_context* c) { return fz_new_base14_font(c, "Helvetica"); }));
    ctx_ = ctx;
}

LivePdfMeasure::~LivePdfMeasure() = default;

// Returns the width at size 1 and remembers it per character, so MuPDF is asked once for each. For
// "m" the font's advance of about 0.83 beats the approximate 0.52; for "i" the approximate 0.28 is
// the larger.
double LivePdfMeasure::em(char32_t c) {
    if (auto it = em_.find(c); it != em_.end())
        return it->second;
    // The glyph drawn: the character itself, or "?" where Windows-1252 has none.
    const int unicode = win_ansi_code(c) ? static_cast<int>(c) : '?';
    fz_font* font = font_.get();
    const float real = pdf::call(ctx_, [&](fz_context* x) {
        // Glyph 0 means that the font has no such character; its advance then counts as zero and
        // the approximate measure decides.
        const int gid = fz_encode_character(x, font, unicode);
        return gid > 0 ? fz_advance_glyph(x, font, gid, 0) : 0.0f;
    });
    const double approx = approx_em(c);
    const double w = std::max(approx, static_cast<double>(real));
    em_.emplace(c, w);
    return w;
}

double LivePdfMeasure::width(std::string_view text, double size) {
    double total = 0;
    for (char32_t c : utf8_to_u32(text))
        total += em(c);
    return total * size;
}

std::string LivePdfMeasure::cell_text(std::string_view value, double width) {
    const std::string text = norm(value);
    // The limit is in em so that it compares directly with the sums of em(). A column of 92 points
    // allows (92 - 6) / 7.6 = 11.3 em.
    const double limit = (width - CELL_ROOM) / LIVE_PDF_TEXT_SIZE;
    const std::u32string chars = utf8_to_u32(text);
    double used = 0;
    for (char32_t c : chars)
        used += em(c);
    // Tested without the dots, so a value that just fits is not shortened to make room for them.
    if (used <= limit)
        return text;
    const double dots = 3 * em(U'.');
    used = 0;
    std::size_t keep = 0;
    // In a 92-point column twenty zeros need 12.4 em; sixteen are kept, as 9.92 em plus 0.84 for
    // the dots fits and a seventeenth would not. Counting code points keeps a UTF-8 sequence from
    // being split. If not even one character fits beside the dots, the result is "..." alone.
    for (; keep < chars.size(); ++keep) {
        const double w = em(chars[keep]);
        if (used + w + dots > limit)
            break;
        used += w;
    }
    return u32_to_utf8(std::u32string_view(chars).substr(0, keep)) + "...";
}

// Loads the font anew on each call; for many cells, share one LivePdfMeasure as live_tenders_pdf
// does.
std::string live_pdf_cell_text(std::string_view value, double width) {
    LivePdfMeasure measure;
    return measure.cell_text(value, width);
}

LivePdfInfo default_live_pdf_info(LocalTime moment) {
    std::string_view site = ORVANE_WEBSITE_URL;
    // Drops everything up to and including "://"; an address without a scheme stays whole.
    if (const auto scheme = site.find("://"); scheme != std::string_view::npos)
        site.remove_prefix(scheme + 3);
    return {moment, ORVANE_APP_NAME, std::string(site)};
}

std::string live_tenders_pdf(const std::vector<LiveTenderRecord>& records,
                             const LivePdfInfo& info) {
    fz_context* ctx = pdf::context();
    auto doc = pdf::own<pdf::PdfDocumentPtr>(
        ctx, pdf::call(ctx, [](fz_context* c) { return pdf_create_document(c); }));
    pdf_document* d = doc.get();

    const pdf::ObjPtr regular = standard_font(ctx, d, "Helvetica");
    const pdf::ObjPtr bold = standard_font(ctx, d, "Helvetica-Bold");
    auto resources = pdf::own<pdf::ObjPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_dict(c, d, 1); }));
    // These names are the ones PageContent::text selects, and every page is given this dictionary.
    pdf::call(ctx, [&](fz_context* c) {
        pdf_obj* fonts = pdf_dict_put_dict(c, resources.get(), PDF_NAME(Font), 2);
        pdf_dict_puts(c, fonts, "OVN", regular.get());
        pdf_dict_puts(c, fonts, "OVNB", bold.get());
    });

    const auto columns = live_pdf_columns();
    // Shared by all pages, so the character widths found on one page serve the next.
    LivePdfMeasure measure;
    const auto per = static_cast<std::size_t>(live_pdf_rows_per_page());
    const int pages = live_pdf_page_count(records.size());
    const fz_rect mediabox{0, 0, static_cast<float>(LIVE_PDF_PAGE_W),
                           static_cast<float>(LIVE_PDF_PAGE_H)};
    for (int p = 0; p < pages; ++p) {
        const std::size_t first = static_cast<std::size_t>(p) * per;
        // The inner min keeps the unsigned subtraction from wrapping. With 30 records the second
        // page has first = 29 and count = 1; with none, the one page has count 0.
        const std::size_t count = std::min(per, records.size() - std::min(first, records.size()));
        const auto content = pdf::buffer_from_bytes(
            ctx, page_content(records, first, count, p + 1, pages, info, columns, measure));
        auto page = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                              return pdf_add_page(c, d, mediabox, 0,
                                                                  resources.get(), content.get());
                                          }));
        // MuPDF takes a negative position as the end, so the pages stay in the order of the
        // records.
        pdf::call(ctx, [&](fz_context* c) { pdf_insert_page(c, d, -1, page.get()); });
    }

    // Declared before the output that writes into it, so that the output is released first. The
    // size is just a starting capacity.
    auto bytes = pdf::own<pdf::BufferPtr>(
        ctx, pdf::call(ctx, [](fz_context* c) { return fz_new_buffer(c, 64 * 1024); }));
    auto out = pdf::own<pdf::OutputPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                            return fz_new_output_with_buffer(c, bytes.get());
                                        }));
    pdf_write_options opts = pdf_default_write_options;
    opts.do_compress = 1;
    pdf::call(ctx, [&](fz_context* c) {
        pdf_write_document(c, d, out.get(), &opts);
        // Closing flushes what the output still holds, so it has to come before the buffer is
        // read.
        fz_close_output(c, out.get());
    });
    return pdf::buffer_to_string(ctx, bytes.get());
}

// A PdfError arises while the bytes are being built, before anything is written, so an existing
// file at `path` is left as it was.
void build_live_tenders_pdf(const std::vector<LiveTenderRecord>& records,
                            const std::filesystem::path& path, const LivePdfInfo& info) {
    write_file_atomically(path, live_tenders_pdf(records, info), ".tmp");
}

}  // namespace ovn::live
