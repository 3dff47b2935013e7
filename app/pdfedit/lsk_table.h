#pragma once

// The LSK application table of Annexures VIII and X (S No., Name of District,
// Name of LSK): measured on the page so rows are written inside its cells,
// and missing lower rows drawn. Points, bottom-left origin.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/pdfedit/overlay.h"
#include "app/pdfedit/page_ref.h"

namespace ovn::pdfedit {

struct LskTableGeometry {
    double row_y = 0;
    double row_step = 0;
    double sx = 0;
    double dx = 0;
    double lx = 0;
    std::optional<double> lsk_cell_left, lsk_cell_right;
    std::vector<std::pair<double, double>> table_cells;         // (left, right)
    std::vector<std::pair<double, double>> existing_row_bands;  // (bottom y, height)
};

struct TableGrid {
    std::vector<double> columns;                       // boundary xs
    std::vector<std::pair<double, double>> row_bands;  // (bottom y, height)
};

// Throws LayoutError when the header line is not printed.
LskTableGeometry lsk_table_geometry(EditSession& session, const PdfPage& page);
std::optional<TableGrid> table_grid(EditSession& session, const PdfPage& page, double header_y, double depth = 150);
std::vector<double> horizontal_rules(EditSession& session, const PdfPage& page, double min_width = 90);
void ensure_lsk_table_rows(EditSession& session, const PdfPage& page, const LskTableGeometry& geom,
                           int required_rows);
// The same with the count as text; a count that is not a whole number draws nothing.
void ensure_lsk_table_rows(EditSession& session, const PdfPage& page, const LskTableGeometry& geom,
                           std::string_view required_rows);

// A filled or stroked rectangle of the page's content: x, y, w, h.
struct ContentRect {
    double x = 0, y = 0, w = 0, h = 0;
};
// Every rectangle the page's content (overlays included) draws with re,
// placed by the transformation in force. Throws PdfError.
std::vector<ContentRect> content_rectangles(const PdfPage& page);

}  // namespace ovn::pdfedit
