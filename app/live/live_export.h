#pragma once

// The exports of the live tender list: a CSV file for spreadsheet programs
// and an A4-landscape PDF table drawn with MuPDF. Both take the records in
// the order the list shows them.

#include <array>
#include <filesystem>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "app/live/live_list.h"
#include "app/pdf/handles.h"
#include "app/live/portal_record.h"

namespace ovn::live {

inline constexpr std::string_view LIVE_EXPORT_NOTHING =
    "No tenders to export. Refresh or clear filters first.";

// "Live_LSK_Tenders_DD-MM-YYYY" made file-name safe, plus `extension` (".csv", ".pdf").
std::string live_export_file_name(std::string_view extension, LocalTime today);

// --- CSV ---------------------------------------------------------------------

// One CSV field. A value a spreadsheet would run as a formula (one that
// begins with "=", "+", "-", "@", a tab or a carriage return) gets a leading
// apostrophe; a field holding a comma, a quote or a line break is quoted,
// quotes doubled.
std::string csv_field(std::string_view value);

// The whole file: UTF-8 byte-order mark, the header row, one row per record
// (district, LSK display, reference, tender ID, publish date, closing date),
// every line ended by CR LF.
std::string live_tenders_csv(const std::vector<LiveTenderRecord>& records);

// Writes the CSV through a temporary file and one rename. Throws
// std::system_error whose text names what failed.
void write_live_tenders_csv(const std::vector<LiveTenderRecord>& records,
                            const std::filesystem::path& path);

// --- PDF table -----------------------------------------------------------------

inline constexpr double LIVE_PDF_PAGE_W = 841.89;
inline constexpr double LIVE_PDF_PAGE_H = 595.28;
inline constexpr double LIVE_PDF_MARGIN = 28;
inline constexpr double LIVE_PDF_TITLE_BAND = 46;
inline constexpr double LIVE_PDF_HEADER_ROW = 20;
inline constexpr double LIVE_PDF_ROW_H = 16;
inline constexpr double LIVE_PDF_TEXT_SIZE = 7.6;

// 29 rows on a page.
int live_pdf_rows_per_page();
// Pages for `rows` rows, at least 1.
int live_pdf_page_count(std::size_t rows);

struct LivePdfColumn {
    std::string_view label;
    double x = 0;
    double width = 0;
};

// The table's columns from the left margin. The widths as laid down (92,
// 150, 168, 118, 82, 90, 150) add up to 850 points, wider than the 785.89
// between the margins, and cut most date-times short. The two date columns
// are widened to hold a whole date-time, then the widest columns are
// narrowed to one common width so that the table ends at the right margin.
// Throws ovn::pdf::PdfError.
std::array<LivePdfColumn, LIVE_COLUMN_COUNT> live_pdf_columns();

// Widths of table text in Helvetica. Each character counts the larger of
// the approximate measure of the overlay and the font's own advance (of "?"
// for a character Windows-1252 lacks), so that a value judged to fit never
// runs into the next column. Uses the calling thread's MuPDF context; one
// object per thread. Throws ovn::pdf::PdfError.
class LivePdfMeasure {
public:
    LivePdfMeasure();
    ~LivePdfMeasure();
    LivePdfMeasure(const LivePdfMeasure&) = delete;
    LivePdfMeasure& operator=(const LivePdfMeasure&) = delete;

    double width(std::string_view text, double size);

    // A value as its cell shows it: normalised and, when wider than `width`
    // - 6 at 7.6 points, shortened from the end until it fits with "..."
    // appended.
    std::string cell_text(std::string_view value, double width);

private:
    double em(char32_t c);

    fz_context* ctx_ = nullptr;
    pdf::FontPtr font_;
    std::unordered_map<char32_t, double> em_;
};

// LivePdfMeasure().cell_text(value, width).
std::string live_pdf_cell_text(std::string_view value, double width);

// What the table prints besides the records.
struct LivePdfInfo {
    LocalTime moment{};      // the export's moment: "Generated:" and the closing status
    std::string title;       // the application title
    std::string site_label;  // the maker's web-site label
};

// The maker's title and site label of this build.
LivePdfInfo default_live_pdf_info(LocalTime moment);

// The PDF table as bytes. Throws ovn::pdf::PdfError.
std::string live_tenders_pdf(const std::vector<LiveTenderRecord>& records, const LivePdfInfo& info);

// Writes the PDF table to `path` through a temporary file and one rename.
// Throws ovn::pdf::PdfError or std::system_error.
void build_live_tenders_pdf(const std::vector<LiveTenderRecord>& records,
                            const std::filesystem::path& path, const LivePdfInfo& info);

}  // namespace ovn::live
