#pragma once

// The signature asset record every signature drawing and placement takes:
// the normalised PNG and its pixel size, of which only the ratio counts.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ovn::signatures {

// The size a record carries when the picture's own size cannot be read.
inline constexpr double DEFAULT_SIGNATURE_PIXEL_WIDTH = 133.9922791;
inline constexpr double DEFAULT_SIGNATURE_PIXEL_HEIGHT = 63.315033;

struct SignatureAsset {
    std::string kind = "png";
    std::filesystem::path path;  // the normalised PNG
    double width = DEFAULT_SIGNATURE_PIXEL_WIDTH;
    double height = DEFAULT_SIGNATURE_PIXEL_HEIGHT;
};

// A signature that cannot be drawn where a bid needs it; what() is the
// operator's message. A bid must stop rather than go out unsigned.
class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ovn::signatures
