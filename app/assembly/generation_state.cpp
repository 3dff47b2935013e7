/*
 * Supplies the values that are derived from the review state: the joined document list, the ticked
 * rows, the starting ticks and the Annexure VIII rows. Those rows are made by splitting the raw
 * names first and then pairing each name with the district.
 */
#include "app/assembly/generation_state.h"

#include "app/common/text.h"

namespace ovn::assembly {

using analysis::DocumentItem;

std::vector<DocumentItem> ReviewState::items() const {
    std::vector<DocumentItem> all = tender_items;
    all.insert(all.end(), bidder_items.begin(), bidder_items.end());
    return all;
}

// The pointers lead into rfps, so they hold only while this state lives and its list is not
// resized.
std::vector<const ReviewedRfp*> ReviewState::ticked() const {
    std::vector<const ReviewedRfp*> out;
    for (const ReviewedRfp& r : rfps)
        if (r.ticked)
            out.push_back(&r);
    return out;
}

void apply_automatic_ticks(std::vector<ReviewedRfp>& rfps) {
    const bool tick = !rfps.empty() && rfps.size() <= 3;
    for (ReviewedRfp& r : rfps)
        r.ticked = tick;
}

std::vector<std::string> existing_sla_names(const std::string& raw_names) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // After a closing comma start equals the size; substr then gives an empty piece, which is
    // dropped. "A,,B," gives A and B.
    while (start <= raw_names.size()) {
        const std::size_t comma = raw_names.find(',', start);
        const std::size_t end = comma == std::string::npos ? raw_names.size() : comma;
        if (std::string name = norm(raw_names.substr(start, end - start)); !name.empty())
            names.push_back(std::move(name));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return names;
}

std::string existing_sla_text_from_values(const std::string& yesno, const std::string& raw_names,
                                          const std::string& district) {
    if (lower_ascii(norm(yesno)) != "yes")
        return "Nil/None";
    const std::vector<std::string> names = existing_sla_names(raw_names);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < names.size() && i < 3; ++i)
        lines.push_back(norm(district) + " | " + names[i]);
    return join(lines, "\n");
}

}  // namespace ovn::assembly
