#pragma once

// The fonts the overlay writes with and the widths it measures by.
// Helvetica and Helvetica-Bold are referenced, not embedded, and encoded in
// Windows-1252; their widths are the standard ones, read from the base-14
// fonts MuPDF carries. Generation thread only; may throw ovn::pdf::PdfError.

#include <string_view>

namespace ovn::pdfedit {

// The Windows-1252 byte of `c`, or '?' when the code page lacks it.
char to_cp1252(char32_t c);
bool in_cp1252(char32_t c);

// The advance of `text` in points when drawn at `size` in the overlay font
// (Helvetica-Bold when `bold`); no kerning, as a Tj draws it.
double text_width(std::string_view text, double size, bool bold);

}  // namespace ovn::pdfedit
