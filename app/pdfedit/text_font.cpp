#include "app/pdfedit/text_font.h"

#include <array>

#include "app/pdf/handles.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace {

// Windows-1252 bytes 0x80-0x9F; 0 marks the five unassigned codes.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t cp1252_to_unicode(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) {
        return CP1252_HIGH[b - 0x80];
    }
    return b;
}

// Advance widths per Windows-1252 byte, in thousandths of the point size.
using WidthTable = std::array<double, 256>;

WidthTable load_widths(const char* base14) {
    fz_context* ctx = pdf::context();
    const pdf::FontPtr font = pdf::own<pdf::FontPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return fz_new_base14_font(c, base14); }));
    WidthTable widths{};
    for (int b = 0; b < 256; ++b) {
        const char32_t u = cp1252_to_unicode(static_cast<unsigned char>(b));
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

const WidthTable& widths_for(bool bold) {
    static const WidthTable regular = load_widths("Helvetica");
    static const WidthTable heavy = load_widths("Helvetica-Bold");
    return bold ? heavy : regular;
}

}  // namespace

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

bool in_cp1252(char32_t c) {
    return c == '?' || to_cp1252(c) != '?';
}

double text_width(std::string_view text, double size, bool bold) {
    const WidthTable& widths = widths_for(bold);
    double total = 0;
    for (char32_t c : utf8_to_u32(text)) {
        total += widths[static_cast<unsigned char>(to_cp1252(c))];
    }
    return total * size / 1000.0;
}

}  // namespace ovn::pdfedit
