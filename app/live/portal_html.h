#pragma once

// Reduces a portal page to its table rows and anchors.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ovn::live {

struct PortalLink {
    std::string href;
    std::string text;
    bool operator==(const PortalLink&) const = default;
};

struct PortalCell {
    std::string text;                // the pieces joined by " | "
    std::vector<std::string> parts;  // the text pieces in order
    std::vector<PortalLink> links;   // anchors begun inside the cell
    bool operator==(const PortalCell&) const = default;
};

using PortalRow = std::vector<PortalCell>;

struct ParsedPage {
    std::vector<PortalRow> rows;
    std::vector<PortalLink> links;  // every closed anchor of the page, in order
    bool operator==(const ParsedPage&) const = default;
};

// A tolerant streaming reader of HTML: feed it the page in chunks of any size,
// then finish(). Only innermost table rows are kept (an inner "tr" replaces
// the outer row in progress). Script and style contents are not text.
// Never throws on malformed input.
class PortalHTMLParser {
public:
    PortalHTMLParser();
    ~PortalHTMLParser();
    PortalHTMLParser(const PortalHTMLParser&) = delete;
    PortalHTMLParser& operator=(const PortalHTMLParser&) = delete;

    void feed(std::string_view chunk);
    // Reads what is left (an unfinished tag counts as text) and gives the page.
    ParsedPage finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

ParsedPage portal_parse(std::string_view html);

// Character references of HTML text decoded (named, decimal and hex).
std::string decode_html_references(std::string_view text);

}  // namespace ovn::live
