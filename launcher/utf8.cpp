/*
 * Decodes one UTF-8 character: the lead byte fixes the length and the smallest code point allowed,
 * then each continuation byte adds six bits.
 */
#include "launcher/utf8.h"

namespace ovn::launcher {

Utf8Char decode_utf8_char(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the lead byte without a check, so pos must be below text.size().
    const unsigned lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1};
    size_t length = 0;
    unsigned cp = 0;
    unsigned min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        return {};
    }
    if (pos + length > text.size())
        return {};
    for (size_t i = 1; i < length; ++i) {
        const unsigned b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return {};
        cp = (cp << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800, and ED A0
    // 80 to the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return {cp, length};
}

}  // namespace ovn::launcher
