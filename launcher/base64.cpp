/*
 * Converts between bytes and Base64 text. Decoding looks each character up in a table made at
 * compile time from the same alphabet that encoding indexes, so the two directions cannot
 * disagree. Both work in groups of three bytes and four characters, packed into the low 24 bits of
 * an unsigned. Decoding is strict: apart from line breaks, anything outside the alphabet or
 * misplaced padding throws Base64Error with an offset into the input.
 */
#include "launcher/base64.h"

#include <array>

namespace ovn::launcher {
namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char INVALID = 0xFF;

// Maps 'A' to 0 and '/' to 63, and everything outside the alphabet to INVALID. That includes '='
// and line breaks, which the decoder therefore tests for after the lookup.
constexpr std::array<unsigned char, 256> make_decode_table() {
    std::array<unsigned char, 256> table{};
    for (auto& v : table)
        v = INVALID;
    for (unsigned i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(ALPHABET[i])] = static_cast<unsigned char>(i);
    return table;
}
constexpr auto DECODE = make_decode_table();

bool is_line_break(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

Base64Error::Base64Error(size_t offset)
    : std::runtime_error("illegal base64 data at input byte " + std::to_string(offset)),
      offset_(offset) {}

std::string decode_base64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    size_t pos = 0;
    const size_t end = text.size();
    for (;;) {
        // One quantum of up to four characters, line breaks skipped.
        unsigned char values[4] = {0, 0, 0, 0};
        size_t count = 0;
        bool padded = false;
        while (count < 4) {
            if (pos == end) {
                // Running out of text between quanta is the normal end for unpadded input, and it
                // makes empty input decode to an empty string.
                if (count == 0)
                    return out;
                // A quantum cut short without padding.
                throw Base64Error(end - count);
            }
            const char c = text[pos++];
            const unsigned char v = DECODE[static_cast<unsigned char>(c)];
            if (v != INVALID) {
                values[count++] = v;
                continue;
            }
            if (is_line_break(c))
                continue;
            if (c != '=')
                throw Base64Error(pos - 1);
            // Padding: only in the third or fourth place of a quantum.
            if (count < 2)
                throw Base64Error(pos - 1);
            // Two characters carry one byte and need "==", and line breaks may stand between the
            // two signs. With three characters the single '=' already read is enough.
            if (count == 2) {
                while (pos < end && is_line_break(text[pos]))
                    ++pos;
                if (pos == end)
                    throw Base64Error(end);
                if (text[pos] != '=')
                    throw Base64Error(pos - 1);
                ++pos;
            }
            // Padding ends the data, so only line breaks may follow it.
            while (pos < end && is_line_break(text[pos]))
                ++pos;
            if (pos < end)
                throw Base64Error(pos);
            padded = true;
            break;
        }
        // For "TWFu" the values 19, 22, 5 and 46 pack into 0x4D616E, which is "Man". Places not
        // filled because of padding stay 0, and count decides below how many bytes are written.
        const unsigned bits = (unsigned{values[0]} << 18) | (unsigned{values[1]} << 12) |
                              (unsigned{values[2]} << 6) | unsigned{values[3]};
        out += static_cast<char>((bits >> 16) & 0xFF);
        if (count > 2)
            out += static_cast<char>((bits >> 8) & 0xFF);
        if (count > 3)
            out += static_cast<char>(bits & 0xFF);
        if (padded)
            return out;
    }
}

std::string encode_base64(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    // Goes through unsigned char because a plain char may be signed, and a byte such as 0xFF would
    // then spread ones over the whole group.
    const auto byte = [&](size_t k) {
        return static_cast<unsigned>(static_cast<unsigned char>(data[k]));
    };
    for (; i + 3 <= data.size(); i += 3) {
        const unsigned bits = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += ALPHABET[(bits >> 18) & 63];
        out += ALPHABET[(bits >> 12) & 63];
        out += ALPHABET[(bits >> 6) & 63];
        out += ALPHABET[bits & 63];
    }
    const size_t rest = data.size() - i;
    if (rest > 0) {
        // One byte left over gives two characters and "==", two give three and "=": "M" becomes
        // "TQ==" and "Ma" becomes "TWE=".
        unsigned bits = byte(i) << 16;
        if (rest == 2)
            bits |= byte(i + 1) << 8;
        out += ALPHABET[(bits >> 18) & 63];
        out += ALPHABET[(bits >> 12) & 63];
        out += rest == 2 ? ALPHABET[(bits >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace ovn::launcher
