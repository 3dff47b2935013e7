#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ovn::launcher {

// Thrown by decode_base64; its text is "illegal base64 data at input byte N"
// with N the zero-based offset of the first bad character.
class Base64Error : public std::runtime_error {
public:
    explicit Base64Error(size_t offset);
    size_t offset() const { return offset_; }

private:
    size_t offset_;
};

// Standard Base64 (RFC 4648 alphabet, "=" padding required). CR and LF
// anywhere in the text are skipped. Throws Base64Error.
std::string decode_base64(std::string_view text);

// Standard Base64 with padding, on one line.
std::string encode_base64(std::string_view data);

}  // namespace ovn::launcher
