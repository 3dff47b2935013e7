#pragma once

// Labels that react to a left click, and the hand-off of addresses to the
// system (web pages, "mailto:" and messaging links).

#include <QLabel>
#include <QString>

#include "app/common/gui/clickable_label.h"

namespace ovn::shell {

// Opens `address` with the system's default handler. Failures are ignored.
void open_address(const QString& address);

using ClickableLabel = gui::ClickableLabel;

// A link label in `style` (default gui::LINK: blue, underlined) that opens
// `address` when clicked.
ClickableLabel* make_link_label(QWidget* parent, const QString& text, const QString& address,
                                const char* style = nullptr);

// The link to the maker's web site, showing `text` (default: the address
// without its scheme).
ClickableLabel* make_website_link(QWidget* parent, const QString& text = {},
                                  const char* style = nullptr);

}  // namespace ovn::shell
