/*
 * Measures text and writes the PDF operators that draw it when Windows-1252 cannot hold all its
 * characters. A text is cut into Helvetica runs and Unicode runs, and HarfBuzz shapes the latter
 * in the same way for measuring and for drawing. Drawing also records the glyphs used in a font
 * kept per session and rewrites its embedded subset when new ones appear; glyph numbers stay those
 * of the full font, so operators written earlier remain valid. The font file itself is loaded once
 * for the whole process, behind a mutex. A separate last step cuts TrueType fonts already embedded
 * in a document down to the glyphs a content stream shows.
 */
#include "app/pdfedit/text_font.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "app/common/app_folders.h"
#include "app/pdf/handles.h"
#include "app/pdfedit/edit_session.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace {

// Windows-1252 bytes 0x80-0x9F; 0 marks the five unassigned codes.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Byte 0x80 gives U+20AC, and an unassigned byte gives 0. Bytes outside 0x80-0x9F have the same
// number in Unicode.
char32_t cp1252_to_unicode(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) {
        return CP1252_HIGH[b - 0x80];
    }
    return b;
}

// Advance widths per Windows-1252 byte, in thousandths of the point size.
using WidthTable = std::array<double, 256>;

// Reads the advances from MuPDF's own copy of the font. MuPDF gives them as a fraction of the em,
// hence the factor 1000.
WidthTable load_widths(const char* base14) {
    fz_context* ctx = pdf::context();
    const pdf::FontPtr font = pdf::own<pdf::FontPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return fz_new_base14_font(c, base14); }));
    WidthTable widths{};
    for (int b = 0; b < 256; ++b) {
        const char32_t u = cp1252_to_unicode(static_cast<unsigned char>(b));
        // Unassigned bytes keep width 0. Byte 0 also maps to 0 but is a real code, so it is let
        // through.
        if (u == 0 && b != 0) {
            continue;
        }
        widths[b] = 1000.0 * pdf::call(ctx, [&](fz_context* c) {
                        const int gid = fz_encode_character(c, font.get(), static_cast<int>(u));
                        return fz_advance_glyph(c, font.get(), gid, 0);
                    });
    }
    return widths;
}

// The tables are built on the first call, and both are built whichever weight is asked for. C++
// makes this safe between threads, and if loading throws, the next call tries again.
const WidthTable& widths_for(bool bold) {
    static const WidthTable regular = load_widths("Helvetica");
    static const WidthTable heavy = load_widths("Helvetica-Bold");
    return bold ? heavy : regular;
}

}  // namespace

// The result is '?' for a character the code page lacks, including U+0080 to U+009F, whose numbers
// are taken by other characters there.
char to_cp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(static_cast<unsigned char>(c));
    }
    for (int i = 0; i < 32; ++i) {
        if (CP1252_HIGH[i] != 0 && CP1252_HIGH[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// '?' is tested first because to_cp1252 returns it both for a real question mark and for a missing
// character.
bool in_cp1252(char32_t c) {
    return c == '?' || to_cp1252(c) != '?';
}

// ---- The Unicode font ----

namespace {

// Lets a unique_ptr give back one HarfBuzz reference when it goes out of scope. The destroy
// function is a template argument, so the deleter holds no data.
template <class T, void (*Destroy)(T*)>
struct HbDrop {
    void operator()(T* p) const noexcept { Destroy(p); }
};
template <class T, void (*Destroy)(T*)>
using HbPtr = std::unique_ptr<T, HbDrop<T, Destroy>>;
using BlobPtr = HbPtr<hb_blob_t, hb_blob_destroy>;
using FacePtr = HbPtr<hb_face_t, hb_face_destroy>;
using HbFontPtr = HbPtr<hb_font_t, hb_font_destroy>;
using HbBufferPtr = HbPtr<hb_buffer_t, hb_buffer_destroy>;
using SubsetInputPtr = HbPtr<hb_subset_input_t, hb_subset_input_destroy>;

// The font file read once: HarfBuzz's face and font at its own units.
struct UnicodeFace {
    BlobPtr blob;
    FacePtr face;
    HbFontPtr font;
    int upem = 1000;
    int bbox[4] = {0, 0, 0, 0};  // the head table's xMin, yMin, xMax, yMax
    int ascender = 0, descender = 0, cap_height = 0;

    // Glyph 0 is the font's "missing" glyph, so a lookup that ends there counts as not having the
    // character.
    bool has(char32_t c) const {
        hb_codepoint_t g = 0;
        return hb_font_get_nominal_glyph(font.get(), c, &g) && g != 0;
    }
    unsigned advance(unsigned gid) const {
        return static_cast<unsigned>(hb_font_get_glyph_h_advance(font.get(), gid));
    }
};

// Reads a signed big-endian 16-bit number, as font tables store them: the bytes FF 38 give -200.
// The sign matters for xMin and yMin, which are often below zero.
int be16(const char* p) {
    return static_cast<int16_t>((static_cast<unsigned char>(p[0]) << 8) |
                                static_cast<unsigned char>(p[1]));
}

std::shared_ptr<const UnicodeFace> load_face(const std::filesystem::path& file) {
    BlobPtr blob(hb_blob_create_from_file_or_fail(file.c_str()));
    if (!blob) {
        return nullptr;
    }
    auto f = std::make_shared<UnicodeFace>();
    f->face.reset(hb_face_create(blob.get(), 0));
    f->upem = static_cast<int>(hb_face_get_upem(f->face.get()));
    // HarfBuzz returns an empty face rather than null for data it cannot read, so a face without
    // glyphs is how a file that is no font shows itself.
    if (hb_face_get_glyph_count(f->face.get()) == 0 || f->upem <= 0) {
        return nullptr;
    }
    // A new HarfBuzz font has its scale set to the units per em, so the advances and offsets it
    // returns are in font units. It is then made immutable because one face is shared by all
    // callers.
    f->font.reset(hb_font_create(f->face.get()));
    hb_font_make_immutable(f->font.get());
    const BlobPtr head(hb_face_reference_table(f->face.get(), HB_TAG('h', 'e', 'a', 'd')));
    unsigned len = 0;
    const char* h = hb_blob_get_data(head.get(), &len);
    // The four box values stand at bytes 36 to 43 of the table, so 44 bytes are needed. With a
    // shorter table the box stays zero.
    if (h && len >= 44) {
        for (int i = 0; i < 4; ++i) {
            f->bbox[i] = be16(h + 36 + 2 * i);
        }
    }
    hb_font_extents_t ext{};
    hb_font_get_h_extents(f->font.get(), &ext);
    f->ascender = ext.ascender;
    f->descender = ext.descender;
    hb_position_t cap = 0;
    // A font that gives no cap height gets its ascender instead, so the descriptor still receives
    // a value.
    f->cap_height = hb_ot_metrics_get_position(f->font.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &cap)
                        ? cap
                        : ext.ascender;
    f->blob = std::move(blob);
    return f;
}

struct FontFileState {
    std::mutex mutex;
    std::filesystem::path chosen;  // set by start-up
    std::filesystem::path loaded_from;
    // Set after a failed load too, so that an unreadable file is not opened again on each call.
    // Only a change of path leads to another try.
    bool tried = false;
    std::shared_ptr<const UnicodeFace> face;
};

FontFileState& font_state() {
    static FontFileState state;
    return state;
}

std::filesystem::path default_font_file() {
    // Finds the running program through Linux's /proc. If the link cannot be read, the search for
    // the asset folder starts from the current directory.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto program_dir = ec ? std::filesystem::path(".") : exe.parent_path();
    return ovn::asset_dir(program_dir) / UNICODE_FONT_FILE;
}

// The Unicode font, or null when it cannot be read.
std::shared_ptr<const UnicodeFace> unicode_face() {
    FontFileState& s = font_state();
    // The lock is held during the load, so callers that arrive meanwhile wait and then get the
    // same face. They receive a shared pointer, which keeps an older face alive for its users
    // after the path changes.
    std::lock_guard lock(s.mutex);
    const auto file = s.chosen.empty() ? default_font_file() : s.chosen;
    if (!s.tried || file != s.loaded_from) {
        s.face = load_face(file);
        s.loaded_from = file;
        s.tried = true;
    }
    return s.face;
}

bool is_devanagari_block(char32_t c) {
    return (c >= 0x0900 && c <= 0x097F) || (c >= 0xA8E0 && c <= 0xA8FF) ||
           (c >= 0x1CD0 && c <= 0x1CFF);
}

// One shaped glyph, in font units.
struct ShapedGlyph {
    unsigned gid = 0;
    int x_advance = 0, x_offset = 0, y_offset = 0;
    std::u32string text;  // the characters this glyph stands for, for ToUnicode
};

struct Shaped {
    std::vector<ShapedGlyph> glyphs;
    // Sum of the glyphs' x advances in font units; text_width scales it by size over units per em.
    long advance = 0;
};

// `text` as the font can draw it: line-break and control characters become
// spaces, characters the font lacks "?".
std::u32string drawable(const UnicodeFace& f, std::string_view text) {
    // One character comes out for each one that goes in, so positions in the result match those in
    // the text.
    std::u32string out;
    for (char32_t c : utf8_to_u32(text)) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
            out.push_back(U' ');
        } else if (c == 0x200C || c == 0x200D || f.has(c)) {
            // The two zero-width joiners are kept even if the font has no glyph for them, because
            // they steer how Devanagari letters join when shaped.
            out.push_back(c);
        } else {
            out.push_back(U'?');
        }
    }
    return out;
}

// Shapes `chars` in runs of one script each (Devanagari, or anything else
// as Latin), spaces and punctuation going with the run they stand in.
Shaped shape(const UnicodeFace& f, const std::u32string& chars) {
    Shaped out;
    std::vector<uint32_t> cps(chars.begin(), chars.end());
    const int n = static_cast<int>(cps.size());
    // 1 stands for Devanagari, 2 for other text and 0 for neutral characters, which take the
    // script of their surroundings. The test against 0x80 comes first because isalpha is defined
    // only for small values.
    auto script_of = [](char32_t c) {
        if (is_devanagari_block(c)) {
            return 1;
        }
        return (c < 0x80 && !std::isalpha(static_cast<int>(c))) || c == 0x200C || c == 0x200D ||
                       c == 0xA0
                   ? 0
                   : 2;
    };
    // Each character's run script: its own, or the one before it.
    std::vector<int> run(static_cast<size_t>(n), 2);
    int current = 0;
    // In "क 12 a" the blanks and digits after क take script 1 and only the "a" gets 2, so the text
    // is shaped in two runs.
    for (int i = 0; i < n; ++i) {
        const int s = script_of(chars[static_cast<size_t>(i)]);
        if (s != 0) {
            current = s;
        }
        run[static_cast<size_t>(i)] = current;
    }
    // Neutral characters at the very start have nothing before them and take the first real
    // script: the bracket in "(क" becomes Devanagari. A text of neutral characters alone is shaped
    // as Latin.
    const int first = [&] {
        for (int i = 0; i < n; ++i) {
            if (run[static_cast<size_t>(i)] != 0) {
                return run[static_cast<size_t>(i)];
            }
        }
        return 2;
    }();
    for (auto& r : run) {
        if (r == 0) {
            r = first;
        }
    }
    for (int start = 0; start < n;) {
        int end = start;
        while (end < n && run[static_cast<size_t>(end)] == run[static_cast<size_t>(start)]) {
            ++end;
        }
        HbBufferPtr buf(hb_buffer_create());
        // The whole text is handed over with the run marked as a part of it. HarfBuzz can then see
        // the neighbouring characters, and the cluster numbers it returns are positions in
        // `chars`, not in the run.
        hb_buffer_add_utf32(buf.get(), cps.data(), n, static_cast<unsigned>(start), end - start);
        hb_buffer_set_direction(buf.get(), HB_DIRECTION_LTR);
        hb_buffer_set_script(buf.get(), run[static_cast<size_t>(start)] == 1 ? HB_SCRIPT_DEVANAGARI
                                                                             : HB_SCRIPT_LATIN);
        hb_buffer_set_language(
            buf.get(),
            hb_language_from_string(run[static_cast<size_t>(start)] == 1 ? "hi" : "en", -1));
        // Cluster numbers never go down along the run at this level, and a letter and its marks
        // share one. The grouping below relies on glyphs of the same cluster standing side by
        // side.
        hb_buffer_set_cluster_level(buf.get(), HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
        hb_shape(f.font.get(), buf.get(), nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.get(), &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), &count);
        const size_t base = out.glyphs.size();
        for (unsigned i = 0; i < count; ++i) {
            ShapedGlyph g;
            g.gid = info[i].codepoint;
            g.x_advance = pos[i].x_advance;
            g.x_offset = pos[i].x_offset;
            g.y_offset = pos[i].y_offset;
            out.advance += pos[i].x_advance;
            out.glyphs.push_back(g);
        }
        // The characters of each cluster go to its glyphs: a glyph that is
        // the font's own glyph for one of them takes that one, the first
        // other glyph takes the rest.
        for (unsigned i = 0; i < count;) {
            const unsigned cluster = info[i].cluster;
            unsigned j = i;
            while (j < count && info[j].cluster == cluster) {
                ++j;
            }
            // A cluster reaches to the next higher cluster number or to the end of the run. With
            // clusters 0, 0, 2 and a run of three characters, the first two glyphs share
            // characters 0 and 1, and the third takes character 2.
            unsigned next = static_cast<unsigned>(end);
            for (unsigned k = 0; k < count; ++k) {
                if (info[k].cluster > cluster && info[k].cluster < next) {
                    next = info[k].cluster;
                }
            }
            std::u32string rest = chars.substr(cluster, next - cluster);
            for (unsigned k = i; k < j; ++k) {
                for (size_t c = 0; c < rest.size(); ++c) {
                    hb_codepoint_t nominal = 0;
                    if (hb_font_get_nominal_glyph(f.font.get(), rest[c], &nominal) &&
                        nominal == info[k].codepoint) {
                        out.glyphs[base + k].text = rest.substr(c, 1);
                        // A matched character is removed, so a second glyph of the same kind has
                        // to find another one and no character is given out twice.
                        rest.erase(c, 1);
                        break;
                    }
                }
            }
            // What is left, such as the parts of a conjunct, goes in one piece to the first glyph
            // still without text. The other glyphs of the cluster stay empty and get no entry in
            // the ToUnicode map.
            for (unsigned k = i; k < j && !rest.empty(); ++k) {
                if (out.glyphs[base + k].text.empty()) {
                    out.glyphs[base + k].text = rest;
                    rest.clear();
                }
            }
            i = j;
        }
        start = end;
    }
    return out;
}

// Only the low 16 bits are written, padded to four digits: 10 gives "000A".
std::string hex4(unsigned v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i) {
        s[static_cast<size_t>(i)] = digits[v & 15];
        v >>= 4;
    }
    return s;
}

// Characters above U+FFFF become a surrogate pair: U+1F600 gives D83D followed by DE00.
std::string utf16_hex(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            out += hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
        } else {
            out += hex4(c);
        }
    }
    return out;
}

// The Unicode font as embedded in one output document: the objects made on
// first use, the glyphs its subset holds and the text each stands for.
struct EmbeddedUnicodeFont {
    std::shared_ptr<const UnicodeFace> face;
    pdf::ObjPtr font, cid_font, descriptor, file, to_unicode;
    // Glyph number to text. Entries are added and never removed, which is what makes comparing its
    // size with `written` enough to spot new glyphs.
    std::map<unsigned, std::u32string> used;
    size_t written = 0;  // glyphs in the subset last written
};

pdf::ObjPtr new_indirect_dict(fz_context* ctx, pdf_document* doc) {
    return pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                     pdf_obj* d = pdf_new_dict(c, doc, 8);
                                     pdf_obj* ref = nullptr;
                                     fz_try(c) {
                                         // Adding the object takes a reference of its own, so the
                                         // local one is dropped in the always block, whether or
                                         // not adding failed. MuPDF reports errors by a jump that
                                         // would pass over ordinary clean-up.
                                         ref = pdf_add_object(c, doc, d);
                                     }
                                     fz_always(c) {
                                         pdf_drop_obj(c, d);
                                     }
                                     fz_catch(c) {
                                         fz_rethrow(c);
                                     }
                                     return ref;
                                 }));
}

pdf::ObjPtr new_indirect_stream(fz_context* ctx, pdf_document* doc) {
    // The stream begins empty so that other objects can refer to it before its data is known;
    // put_deflated fills it later.
    const pdf::BufferPtr empty = pdf::buffer_from_bytes(ctx, "");
    return pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                     return pdf_add_stream(c, doc, empty.get(), nullptr, 0);
                                 }));
}

// Replaces the stream's data by `bytes`, deflated.
void put_deflated(fz_context* ctx, pdf_document* doc, pdf_obj* stream, std::string_view bytes) {
    // `bound` starts as the largest size the output can have, and fz_deflate replaces it by the
    // real one, to which the string is then cut.
    size_t bound = pdf::call(ctx, [&](fz_context* c) { return fz_deflate_bound(c, bytes.size()); });
    std::string packed(bound, '\0');
    pdf::call(ctx, [&](fz_context* c) {
        fz_deflate(c, reinterpret_cast<unsigned char*>(packed.data()), &bound,
                   reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                   FZ_DEFLATE_BEST);
    });
    packed.resize(bound);
    const pdf::BufferPtr buf = pdf::buffer_from_bytes(ctx, packed);
    pdf::call(ctx, [&](fz_context* c) {
        // The last argument says that the bytes are already encoded, so the Filter entry must be
        // set to match them or a reader would take the packed bytes for the data itself.
        pdf_update_stream(c, doc, stream, buf.get(), 1);
        pdf_dict_put(c, stream, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    });
}

// The font program of `face` with only `gids` (and glyph 0) drawn.
std::string subset_face(hb_face_t* face, const std::set<unsigned>& gids) {
    SubsetInputPtr input(hb_subset_input_create_or_fail());
    if (!input) {
        throw pdf::PdfError("The Unicode font could not be prepared for embedding.");
    }
    // This set belongs to the subset input, as does the table set below, so neither is destroyed
    // here.
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    hb_set_add(glyphs, 0);
    for (unsigned gid : gids) {
        hb_set_add(glyphs, gid);
    }
    // Glyph numbers stay those of the full font, which the page streams
    // use; shaping tables are no use in a PDF.
    hb_subset_input_set_flags(input.get(),
                              HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                       HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n')}) {
        hb_set_add(drop, t);
    }
    const FacePtr sub(hb_subset_or_fail(face, input.get()));
    if (!sub) {
        throw pdf::PdfError("The Unicode font could not be subset for embedding.");
    }
    const BlobPtr blob(hb_face_reference_blob(sub.get()));
    unsigned len = 0;
    const char* data = hb_blob_get_data(blob.get(), &len);
    // The bytes are copied out because the blob that owns them is released on return.
    return std::string(data, len);
}

std::string subset_bytes(const UnicodeFace& f, const std::map<unsigned, std::u32string>& used) {
    std::set<unsigned> gids;
    for (const auto& [gid, text] : used) {
        gids.insert(gid);
    }
    return subset_face(f.face.get(), gids);
}

std::string to_unicode_cmap(const std::map<unsigned, std::u32string>& used) {
    // Glyphs without text are left out: they are the extra parts of a cluster whose characters
    // already belong to another glyph.
    std::vector<std::pair<unsigned, const std::u32string*>> maps;
    for (const auto& [gid, text] : used) {
        if (!text.empty()) {
            maps.emplace_back(gid, &text);
        }
    }
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar block may hold at most 100 entries, so 250 glyphs are written as blocks of 100, 100
    // and 50. Glyph 10 standing for "A" gives the line "<000A> <0041>".
    for (size_t i = 0; i < maps.size(); i += 100) {
        const size_t n = std::min<size_t>(100, maps.size() - i);
        s += std::to_string(n) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            s += "<" + hex4(maps[k].first) + "> <" + utf16_hex(*maps[k].second) + ">\n";
        }
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

// A subset tag of six capitals that follows from the glyphs it holds.
std::string subset_tag(const std::set<unsigned>& gids) {
    uint64_t h = 1469598103934665603ull;
    // The set is walked in ascending order, so the same glyphs give the same tag whatever order
    // they were first used in.
    for (unsigned gid : gids) {
        h = (h ^ gid) * 1099511628211ull;
    }
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag.push_back(static_cast<char>('A' + h % 26));
        h /= 26;
    }
    return tag;
}

void make_font_objects(fz_context* ctx, pdf_document* doc, EmbeddedUnicodeFont& e) {
    // All five objects are made before any is filled, since they refer to each other. Names,
    // widths and stream data depend on the glyphs used and are added by write_font.
    e.font = new_indirect_dict(ctx, doc);
    e.cid_font = new_indirect_dict(ctx, doc);
    e.descriptor = new_indirect_dict(ctx, doc);
    e.file = new_indirect_stream(ctx, doc);
    e.to_unicode = new_indirect_stream(ctx, doc);
    const UnicodeFace& f = *e.face;
    // PDF font metrics are in thousandths of the em: with 2048 units per em, 1536 becomes 750.
    auto scaled = [&](int v) { return static_cast<int>(std::lround(v * 1000.0 / f.upem)); };
    pdf::call(ctx, [&](fz_context* c) {
        pdf_obj* font = e.font.get();
        pdf_dict_put(c, font, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(c, font, PDF_NAME(Subtype), PDF_NAME(Type0));
        // With Identity-H each two-byte code is the character id, and the identity CIDToGIDMap
        // below makes that id the glyph number. This is why page streams can write glyph numbers
        // directly as four hexadecimal digits.
        pdf_dict_put(c, font, PDF_NAME(Encoding), PDF_NAME(Identity_H));
        pdf_obj* descendants = pdf_dict_put_array(c, font, PDF_NAME(DescendantFonts), 1);
        pdf_array_push(c, descendants, e.cid_font.get());
        pdf_dict_put(c, font, PDF_NAME(ToUnicode), e.to_unicode.get());

        pdf_obj* cid = e.cid_font.get();
        pdf_dict_put(c, cid, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(c, cid, PDF_NAME(Subtype), PDF_NAME(CIDFontType2));
        pdf_obj* info = pdf_dict_put_dict(c, cid, PDF_NAME(CIDSystemInfo), 3);
        pdf_dict_put_string(c, info, PDF_NAME(Registry), "Adobe", 5);
        pdf_dict_put_string(c, info, PDF_NAME(Ordering), "Identity", 8);
        pdf_dict_put_int(c, info, PDF_NAME(Supplement), 0);
        pdf_dict_put(c, cid, PDF_NAME(CIDToGIDMap), PDF_NAME(Identity));
        pdf_dict_put(c, cid, PDF_NAME(FontDescriptor), e.descriptor.get());

        pdf_obj* d = e.descriptor.get();
        pdf_dict_put(c, d, PDF_NAME(Type), PDF_NAME(FontDescriptor));
        pdf_dict_put_int(c, d, PDF_NAME(Flags), 4);
        pdf_obj* bbox = pdf_dict_put_array(c, d, PDF_NAME(FontBBox), 4);
        for (int v : f.bbox) {
            pdf_array_push_int(c, bbox, scaled(v));
        }
        pdf_dict_put_int(c, d, PDF_NAME(ItalicAngle), 0);
        pdf_dict_put_int(c, d, PDF_NAME(Ascent), scaled(f.ascender));
        pdf_dict_put_int(c, d, PDF_NAME(Descent), scaled(f.descender));
        pdf_dict_put_int(c, d, PDF_NAME(CapHeight), scaled(f.cap_height));
        pdf_dict_put_int(c, d, PDF_NAME(StemV), 80);
        pdf_dict_put(c, d, PDF_NAME(FontFile2), e.file.get());
    });
}

// Writes the subset, widths, map and names for the glyphs used so far.
void write_font(fz_context* ctx, pdf_document* doc, EmbeddedUnicodeFont& e) {
    // Works on the existing objects in place, so pages that already refer to the font see the
    // larger subset without being changed. It must run again whenever `used` gains a glyph.
    const UnicodeFace& f = *e.face;
    const std::string bytes = subset_bytes(f, e.used);
    put_deflated(ctx, doc, e.file.get(), bytes);
    put_deflated(ctx, doc, e.to_unicode.get(), to_unicode_cmap(e.used));
    std::set<unsigned> gids;
    for (const auto& [gid, text] : e.used) {
        gids.insert(gid);
    }
    const std::string name = subset_tag(gids) + "+Lohit-Devanagari";
    pdf::call(ctx, [&](fz_context* c) {
        // Length1 is the size of the font program before it is deflated, not that of the stored
        // stream.
        pdf_dict_put_int(c, e.file.get(), PDF_NAME(Length1), static_cast<int64_t>(bytes.size()));
        pdf_dict_put_name(c, e.font.get(), PDF_NAME(BaseFont), name.c_str());
        pdf_dict_put_name(c, e.cid_font.get(), PDF_NAME(BaseFont), name.c_str());
        pdf_dict_put_name(c, e.descriptor.get(), PDF_NAME(FontName), name.c_str());
        // Each glyph adds two items, its number and an array with its one width, hence twice the
        // count. The widths must equal those unicode_text_ops uses to follow the pen, or the
        // glyphs would drift.
        pdf_obj* w = pdf_dict_put_array(c, e.cid_font.get(), PDF_NAME(W),
                                        static_cast<int>(2 * e.used.size()));
        for (const auto& [gid, text] : e.used) {
            pdf_array_push_int(c, w, gid);
            pdf_obj* one = pdf_array_push_array(c, w, 1);
            pdf_array_push_real(c, one, f.advance(gid) * 1000.0 / f.upem);
        }
    });
    e.written = e.used.size();
}

// The page's resource name for the session's Unicode font, added on first use.
std::string page_font_key(const PdfPage& page, const EmbeddedUnicodeFont& e) {
    fz_context* ctx = pdf::context();
    pdf_obj* fonts = dict_resource(page, "Font");
    for (int n = 1;; ++n) {
        const std::string key = n == 1 ? "OVNU" : "OVNU" + std::to_string(n);
        const char* k = key.c_str();
        // The state is 1 when the name was free and has been added, or already stands for this
        // very font. It is 0 when another font holds the name, and the loop goes on to OVNU2,
        // OVNU3 and so forth.
        const int state = pdf::call(ctx, [&](fz_context* c) {
            pdf_obj* have = pdf_dict_gets(c, fonts, k);
            if (pdf_is_null(c, have)) {
                pdf_dict_puts(c, fonts, k, e.font.get());
                return 1;
            }
            return pdf_objcmp_resolve(c, have, e.font.get()) == 0 ? 1 : 0;
        });
        if (state == 1) {
            return key;
        }
    }
}

std::string number(double v) {
    std::string s = fixed(v, 2);
    // A tiny negative number such as -0.001 rounds to "-0.00", which is written without its sign.
    if (s == "-0.00") {
        s = "0.00";
    }
    return s;
}

// A character outside Windows-1252 is measured as the '?' that to_cp1252 puts in its place.
double helvetica_width(std::string_view text, double size, bool bold) {
    const WidthTable& widths = widths_for(bold);
    double total = 0;
    for (char32_t c : utf8_to_u32(text)) {
        total += widths[static_cast<unsigned char>(to_cp1252(c))];
    }
    return total * size / 1000.0;
}

// A piece of a text drawn in one font: Latin letters and what stands with
// them in Helvetica, the rest in the Unicode font.
struct FontRun {
    std::string text;
    bool unicode = false;
};

// The text cut where it changes between letters Windows-1252 holds and
// characters it lacks; spaces, digits and punctuation go with the letters
// before them (with the first letters when they lead).
std::vector<FontRun> font_runs(std::string_view text) {
    auto kind = [](char32_t c) {  // 0 neutral, 1 Latin letter, 2 Unicode font
        if (!in_cp1252(c)) {
            return 2;
        }
        // The ranges cover the accented Latin letters; the signs × (0xD7) and ÷ (0xF7) lie among
        // them but are neutral.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || c == 0x0152 ||
                            c == 0x0153 || c == 0x0160 || c == 0x0161 || c == 0x0178 ||
                            c == 0x017D || c == 0x017E || c == 0x0192;
        return letter ? 1 : 0;
    };
    const std::u32string chars = utf8_to_u32(text);
    int first = 0;
    for (char32_t c : chars) {
        if (kind(c) != 0) {
            first = kind(c);
            break;
        }
    }
    std::vector<FontRun> runs;
    // Leading neutral characters join the first letter's font, and a text without letters goes to
    // Helvetica. "12 क, ab" is cut into "12 क, " for the Unicode font and "ab" for Helvetica.
    int current = first == 0 ? 1 : first;
    for (char32_t c : chars) {
        const int k = kind(c);
        if (k != 0) {
            current = k;
        }
        const bool unicode = current == 2;
        if (runs.empty() || runs.back().unicode != unicode) {
            runs.push_back({std::string(), unicode});
        }
        append_utf8(runs.back().text, c);
    }
    return runs;
}

}  // namespace

bool needs_unicode_font(std::string_view text) {
    for (char32_t c : utf8_to_u32(text)) {
        if (!in_cp1252(c)) {
            return true;
        }
    }
    return false;
}

void set_unicode_font_file(const std::filesystem::path& file) {
    FontFileState& s = font_state();
    std::lock_guard lock(s.mutex);
    // Nothing is loaded here; the next call of unicode_face notices the new path. A session that
    // has already embedded the font keeps the face it began with.
    s.chosen = file;
}

std::filesystem::path unicode_font_file() {
    FontFileState& s = font_state();
    std::lock_guard lock(s.mutex);
    return s.chosen.empty() ? default_font_file() : s.chosen;
}

bool unicode_font_available() {
    return unicode_face() != nullptr;
}

std::u32string undrawable_characters(std::string_view text) {
    const auto face = unicode_face();
    std::u32string out;
    for (char32_t c : utf8_to_u32(text)) {
        if (in_cp1252(c) || is_white_space(c) || c == 0x200C || c == 0x200D) {
            continue;
        }
        // Each character is reported once, in the order of first appearance. Without a readable
        // font, this covers every character that passed the test above.
        if ((!face || !face->has(c)) && out.find(c) == std::u32string::npos) {
            out.push_back(c);
        }
    }
    return out;
}

bool in_logical_order(std::string_view text) {
    // Signs are the marks that attach to a letter before them in Devanagari. U+093D lies within
    // their range but stands alone, so it is counted as a letter.
    auto is_sign = [](char32_t c) {
        return (c >= 0x0900 && c <= 0x0903) || (c >= 0x093A && c <= 0x094F && c != 0x093D) ||
               (c >= 0x0951 && c <= 0x0957) || c == 0x0962 || c == 0x0963;
    };
    auto is_letter = [](char32_t c) {
        return (c >= 0x0904 && c <= 0x0939) || c == 0x093D || (c >= 0x0958 && c <= 0x0961) ||
               (c >= 0x0972 && c <= 0x097F);
    };
    bool attachable = false;  // the previous character takes a sign
    for (char32_t c : utf8_to_u32(text)) {
        // A sign must follow a letter, a joiner or another sign that was itself attached. U+0915
        // U+093F passes and U+093F U+0915 does not. `attachable` is left as it is after a sign, so
        // several may follow one letter, and text without signs passes.
        if (is_sign(c)) {
            if (!attachable) {
                return false;
            }
        } else {
            attachable = is_letter(c) || c == 0x200C || c == 0x200D;
        }
    }
    return true;
}

double text_width(std::string_view text, double size, bool bold) {
    // Cuts and shapes the text just as unicode_text_ops does, so that the width agrees with what
    // is drawn. If the font cannot be read, the text is measured in Helvetica with '?' for the
    // missing characters, whereas drawing throws.
    const auto face = needs_unicode_font(text) ? unicode_face() : nullptr;
    if (face) {
        double total = 0;
        for (const FontRun& run : font_runs(text)) {
            total += run.unicode
                         ? static_cast<double>(shape(*face, drawable(*face, run.text)).advance) *
                               size / face->upem
                         : helvetica_width(run.text, size, bold);
        }
        return total;
    }
    return helvetica_width(text, size, bold);
}

std::string unicode_text_ops(EditSession& session, const PdfPage& page, std::string_view text,
                             double size, bool bold, const std::string& rgb,
                             const std::function<std::string()>& latin_font) {
    // The font state lives in the session's cache, so texts drawn in one session share one
    // embedded font and one growing set of glyphs.
    auto& e = session.cache<EmbeddedUnicodeFont>();
    fz_context* ctx = pdf::context();
    pdf_document* doc = session.document();
    if (!e.face) {
        e.face = unicode_face();
        if (!e.face) {
            throw pdf::PdfError("The Unicode font " + unicode_font_file().string() +
                                " cannot be read.");
        }
        make_font_objects(ctx, doc, e);
    }
    const UnicodeFace& f = *e.face;
    const std::vector<FontRun> runs = font_runs(text);
    // Kept in step with `runs` by index; the entries of Helvetica runs stay empty.
    std::vector<Shaped> shaped(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].unicode) {
            continue;
        }
        shaped[i] = shape(f, drawable(f, runs[i].text));
        for (const auto& g : shaped[i].glyphs) {
            // The first text recorded for a glyph is kept, and a later one only fills an empty
            // entry.
            auto [it, added] = e.used.emplace(g.gid, g.text);
            if (!added && it->second.empty() && !g.text.empty()) {
                it->second = g.text;
            }
        }
    }
    // Equal sizes mean that the subset already holds these glyphs, which saves building and
    // deflating it again for each text.
    if (e.used.size() != e.written) {
        write_font(ctx, doc, e);
    }
    const std::string key = page_font_key(page, e);

    std::string s;
    bool stroked = false;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].unicode) {
            // The rendering mode outlasts a change of font, so the stroke set for a bold Unicode
            // run has to be switched off or the Helvetica text would be outlined too.
            if (stroked) {
                s += "0 Tr ";
                stroked = false;
            }
            // The Helvetica resource is asked for only when a run needs it, so a text wholly in
            // the Unicode font never calls for it.
            s += "/" + latin_font() + " " + fixed(size, 2) + " Tf (" + pdf_escape(runs[i].text) +
                 ") Tj ";
            continue;
        }
        s += "/" + key + " " + fixed(size, 2) + " Tf ";
        // The Unicode font is loaded in one weight, so bold is imitated by filling and stroking in
        // the same colour. At size 10 the stroke is 0.350 wide, and the advances do not change.
        if (bold && !stroked) {
            s += rgb + " RG 2 Tr " + fixed(size * 0.035, 3) + " w ";
            stroked = true;
        }
        // The run's own characters go along as UTF-16 with a leading FEFF, so a reader can copy
        // the text in its written order although the glyphs may be reordered or joined.
        s += "/Span <</ActualText <FEFF" + utf16_hex(utf8_to_u32(runs[i].text)) + ">>> BDC ";
        // Thousandths of the size: where each glyph is shown and where the
        // previous one left the pen, as TJ moves it; the run ends where its
        // shaped advance ends, for the run after it.
        const double k = 1000.0 / f.upem;
        double pen = 0, cursor = 0;
        int rise = 0;
        std::string tj;
        auto flush = [&] {
            if (!tj.empty()) {
                s += "[" + tj + "] TJ ";
                tj.clear();
            }
        };
        for (const auto& g : shaped[i].glyphs) {
            // The text rise is an operator and cannot stand inside a TJ array, so the glyphs
            // collected so far are written first. An offset of 200 at size 10 and 1000 units per
            // em becomes a rise of 2.00.
            if (g.y_offset != rise) {
                flush();
                rise = g.y_offset;
                s += number(rise * size / f.upem) + " Ts ";
            }
            const double target = pen + g.x_offset * k;
            // `cursor` is where the widths in the font leave the reader's pen, and `target` is
            // where shaping wants the glyph. TJ subtracts its numbers, so the sign is turned: with
            // both at 600 and an offset of -50, "50.00" is written and the glyph moves left.
            const double move = target - cursor;
            if (std::abs(move) > 0.005) {
                tj += number(-move) + " ";
            }
            tj += "<" + hex4(g.gid) + "> ";
            cursor = target + f.advance(g.gid) * k;
            // `pen` moves by the shaped advance and `cursor` by the font's own width; the two part
            // where shaping gives a glyph another advance, as for a mark placed over a letter.
            pen += g.x_advance * k;
        }
        if (rise != 0) {
            flush();
            s += "0 Ts ";
        }
        // Leaves the pen at the shaped end of the run so that the next one starts in the right
        // place. After the last run no text of this string follows, so the correction is not
        // written.
        if (std::abs(pen - cursor) > 0.005 && i + 1 < runs.size()) {
            tj += number(cursor - pen) + " ";
        }
        flush();
        s += "EMC ";
    }
    if (!s.empty()) {
        s.pop_back();
    }
    return s;
}

namespace {

// The glyphs each font resource shows in `contents`: two-byte codes of the
// hexadecimal strings after its Tf. A font shown by a literal string is
// marked with glyph 0xFFFFFFFF (not to be cut).
std::map<std::string, std::set<unsigned>> shown_glyphs(std::string_view contents) {
    constexpr unsigned UNKNOWN = 0xFFFFFFFFu;
    std::map<std::string, std::set<unsigned>> out;
    // In "/F1 12 Tf" the name comes before the operator, so the latest name seen is remembered and
    // becomes the current font only when Tf is reached.
    std::string font, last_name;
    for (size_t i = 0; i < contents.size();) {
        const char c = contents[i];
        if (c == '/') {
            size_t e = i + 1;
            while (e < contents.size() && !std::isspace(static_cast<unsigned char>(contents[e])) &&
                   std::string_view("/[]<>()").find(contents[e]) == std::string_view::npos) {
                ++e;
            }
            last_name = std::string(contents.substr(i + 1, e - i - 1));
            i = e;
        } else if (c == 'T' && i + 1 < contents.size() && contents[i + 1] == 'f' &&
                   (i + 2 == contents.size() ||
                    std::isspace(static_cast<unsigned char>(contents[i + 2])))) {
            font = last_name;
            i += 2;
        } else if (c == '<' && i + 1 < contents.size() && contents[i + 1] == '<') {
            // The opening of a dictionary is passed over as a pair, or its second sign would be
            // read as the start of a hexadecimal string.
            i += 2;
        } else if (c == '<') {
            const size_t e = contents.find('>', i);
            if (e == std::string_view::npos) {
                break;
            }
            std::string hex;
            for (size_t k = i + 1; k < e; ++k) {
                if (std::isxdigit(static_cast<unsigned char>(contents[k]))) {
                    hex.push_back(contents[k]);
                }
            }
            auto& set = out[font];
            // Digits that do not divide into groups of four are not plain two-byte codes, so the
            // font is marked and will be left whole.
            if (hex.size() % 4 != 0) {
                set.insert(UNKNOWN);
            }
            for (size_t k = 0; k + 4 <= hex.size(); k += 4) {
                set.insert(static_cast<unsigned>(std::stoul(hex.substr(k, 4), nullptr, 16)));
            }
            i = e + 1;
        } else if (c == '(') {
            out[font].insert(UNKNOWN);
            // Skip the literal string, its escapes and nested parentheses.
            int depth = 0;
            for (; i < contents.size(); ++i) {
                // The character after a backslash is skipped, so an escaped parenthesis does not
                // change the depth. For "(a(b)c)" the depth goes 1, 2, 1, 0, and the scan resumes
                // after the last one.
                if (contents[i] == '\\') {
                    ++i;
                } else if (contents[i] == '(') {
                    ++depth;
                } else if (contents[i] == ')' && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else {
            ++i;
        }
    }
    return out;
}

}  // namespace

// Cuts each fitting font in `resources` to the glyphs that `contents` shows. The stream passed in
// must hold everything drawn with these fonts, because a glyph used only elsewhere loses its
// outline.
void subset_embedded_truetype(pdf_document* doc, pdf_obj* resources, std::string_view contents) {
    fz_context* ctx = pdf::context();
    const auto shown = shown_glyphs(contents);
    pdf_obj* fonts =
        pdf::call(ctx, [&](fz_context* c) { return pdf_dict_get(c, resources, PDF_NAME(Font)); });
    const int n = pdf::call(ctx, [&](fz_context* c) { return pdf_dict_len(c, fonts); });
    for (int i = 0; i < n; ++i) {
        // These pointers are borrowed from the document and must not be dropped here. An empty
        // Parts means that the font is not one this function can cut.
        struct Parts {
            pdf_obj* font = nullptr;
            pdf_obj* cid = nullptr;
            pdf_obj* descriptor = nullptr;
            pdf_obj* file = nullptr;
            const char* key = nullptr;
            const char* base = nullptr;
        };
        const Parts p = pdf::call(ctx, [&](fz_context* c) {
            Parts q;
            q.key = pdf_to_name(c, pdf_dict_get_key(c, fonts, i));
            q.font = pdf_dict_get_val(c, fonts, i);
            if (!pdf_name_eq(c, pdf_dict_get(c, q.font, PDF_NAME(Subtype)), PDF_NAME(Type0))) {
                return Parts{};
            }
            q.cid = pdf_array_get(c, pdf_dict_get(c, q.font, PDF_NAME(DescendantFonts)), 0);
            pdf_obj* map = pdf_dict_get(c, q.cid, PDF_NAME(CIDToGIDMap));
            // Only an identity map, which is also the default when the entry is missing, makes the
            // codes in the stream glyph numbers. With another map the wrong glyphs would be kept.
            if (!pdf_is_null(c, map) && !pdf_name_eq(c, map, PDF_NAME(Identity))) {
                return Parts{};
            }
            q.descriptor = pdf_dict_get(c, q.cid, PDF_NAME(FontDescriptor));
            q.file = pdf_dict_get(c, q.descriptor, PDF_NAME(FontFile2));
            q.base = pdf_to_name(c, pdf_dict_get(c, q.font, PDF_NAME(BaseFont)));
            return pdf_is_stream(c, q.file) ? q : Parts{};
        });
        // A '+' in the name marks a font that is already a subset, such as the session's own
        // Unicode font or one cut by an earlier call.
        if (!p.font || std::string_view(p.base).find('+') != std::string_view::npos) {
            continue;
        }
        const auto it = shown.find(p.key);
        // A font that is not shown in the stream, or whose codes could not all be read, stays as
        // it is.
        if (it == shown.end() || it->second.count(0xFFFFFFFFu) != 0) {
            continue;
        }
        const pdf::BufferPtr program = pdf::own<pdf::BufferPtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_load_stream(c, p.file); }));
        const std::string bytes = pdf::buffer_to_string(ctx, program.get());
        // The blob points into `bytes` without copying it, so the string has to outlive both the
        // blob and the face; being declared first, it is destroyed last.
        BlobPtr blob(hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                                    HB_MEMORY_MODE_READONLY, nullptr, nullptr));
        const FacePtr face(hb_face_create(blob.get(), 0));
        if (hb_face_get_glyph_count(face.get()) == 0) {
            continue;
        }
        const std::string cut = subset_face(face.get(), it->second);
        // The original stays when cutting gains nothing, and its name then stays without a tag.
        if (cut.size() >= bytes.size()) {
            continue;
        }
        put_deflated(ctx, doc, p.file, cut);
        // The new name is built as a separate string before the dictionaries change, since p.base
        // points into the BaseFont entry that is about to be replaced. Widths need no change
        // because the glyph numbers are kept.
        const std::string name = subset_tag(it->second) + "+" + p.base;
        pdf::call(ctx, [&](fz_context* c) {
            pdf_dict_put_int(c, p.file, PDF_NAME(Length1), static_cast<int64_t>(cut.size()));
            pdf_dict_put_name(c, p.font, PDF_NAME(BaseFont), name.c_str());
            pdf_dict_put_name(c, p.cid, PDF_NAME(BaseFont), name.c_str());
            pdf_dict_put_name(c, p.descriptor, PDF_NAME(FontName), name.c_str());
        });
    }
}

}  // namespace ovn::pdfedit
