#pragma once

// The fonts the overlay writes with and the widths it measures by.
//
// Text whose characters all exist in Windows-1252 is drawn with Helvetica
// and Helvetica-Bold, referenced, not embedded; their widths are the
// standard ones, read from the base-14 fonts MuPDF carries. Any other text
// (a Devanagari address) is shaped with HarfBuzz and drawn with the shipped
// Unicode font, embedded as a subset of the glyphs the output uses, with a
// ToUnicode map so the text can be searched and copied. Drawing and
// measuring: generation thread only; may throw ovn::pdf::PdfError.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <mupdf/pdf.h>

namespace ovn::pdfedit {

class EditSession;
struct PdfPage;

// The Windows-1252 byte of `c`, or '?' when the code page lacks it.
char to_cp1252(char32_t c);
bool in_cp1252(char32_t c);

// True when `text` holds a character Windows-1252 lacks.
bool needs_unicode_font(std::string_view text);

// The shipped Unicode font's file name inside the assets folder.
inline constexpr const char* UNICODE_FONT_FILE = "fonts/Lohit-Devanagari.ttf";

// Where the Unicode font is read from: the file set here (start-up sets
// the assets folder's), else UNICODE_FONT_FILE in the assets folder beside
// the program. Thread-safe.
void set_unicode_font_file(const std::filesystem::path& file);
std::filesystem::path unicode_font_file();

// True when the Unicode font can be read. Thread-safe.
bool unicode_font_available();

// The characters of `text` that cannot be drawn as themselves: outside
// Windows-1252 and missing from the Unicode font (all of those when the
// font cannot be read). Each once, in order of appearance. Thread-safe.
std::u32string undrawable_characters(std::string_view text);

// False when a Devanagari vowel sign or other combining mark has no letter
// before it to attach to, as text read from a page in visual order does
// ("\u093F\u091C" for "\u091C\u093F"): such text is not shaped as written.
bool in_logical_order(std::string_view text);

// The advance of `text` in points when drawn at `size` as the overlay draws
// it: Helvetica(-Bold) widths, no kerning, or the shaped Unicode advance.
double text_width(std::string_view text, double size, bool bold);

// The operators that show `text` inside a text object whose matrix is
// already set: its Latin letters (with the spaces, digits and punctuation
// beside them) in Helvetica under the resource name `latin_font` gives
// (called only when there are such), the rest shaped in the Unicode font,
// registered on the page, with the text itself as ActualText. `bold`
// strokes the Unicode font's outlines in the fill colour `rgb` (it has one
// weight). Characters the font lacks are shown as "?".
std::string unicode_text_ops(EditSession& session, const PdfPage& page, std::string_view text,
                             double size, bool bold, const std::string& rgb,
                             const std::function<std::string()>& latin_font);

// Cuts every TrueType font that `resources` embeds whole (MuPDF's layout
// embeds its fallback fonts so) down to the glyphs `contents` shows, glyph
// numbers kept; other fonts stay as they are. For content written with
// two-byte codes in hexadecimal strings, as MuPDF writes them; a font also
// shown otherwise is left whole.
void subset_embedded_truetype(pdf_document* doc, pdf_obj* resources, std::string_view contents);

}  // namespace ovn::pdfedit
