#pragma once

// Where a page is free: no printed word, no drawn line, rule, cell border
// or filled shape, no picture. Notes and signatures a form gets at a spot of
// its own go only where nothing is printed. Coordinates: PDF points, origin
// lower left. Never throws a reading failure: a page that cannot be read
// has no free space.

#include <optional>
#include <vector>

#include "app/pdfedit/label_blank.h"

namespace ovn::pdfedit {

// The page's printed matter as boxes: words, each line segment or shape of
// its paths, pictures. Empty when the page is not measured.
std::vector<PageBox> printed_boxes(EditSession& session, const PdfPage& page);

// True when no printed box comes within `pad` of `box`.
bool box_is_free(const std::vector<PageBox>& printed, const PageBox& box, double pad = 1.5);

// The free w x h box nearest to the lower-left corner (x, y), at most
// `reach` points away and inside the page's margins; none when there is no
// such room.
std::optional<PageBox> free_box_near(EditSession& session, const PdfPage& page, double w, double h,
                                     double x, double y, double reach = 220);

// How far up from `bottom` the band [x0, x1] is free, at most `limit`.
double free_height_above(const std::vector<PageBox>& printed, double x0, double x1, double bottom,
                         double limit);

}  // namespace ovn::pdfedit
