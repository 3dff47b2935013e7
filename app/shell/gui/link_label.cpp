/*
 * Builds labels that hand an address to the desktop when clicked. The website variant only fills
 * in its defaults and goes through the general one, whose click handler ends in open_address.
 */
#include "app/shell/gui/link_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include "app/common/gui/brand_style.h"
#include "app/common/gui/qt_convert.h"
#include "app/shell/shell_settings.h"

namespace ovn::shell {

void open_address(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

ClickableLabel* make_link_label(QWidget* parent, const QString& text, const QString& address,
                                const char* style) {
    auto* l = new ClickableLabel(text, parent);
    const char* s = style != nullptr ? style : gui::LINK;
    gui::set_label_style(l, s);
    l->setFont(gui::ui_font(9, false, qstrcmp(s, gui::LINK) == 0));
    // The address is captured by value because the caller's string may be gone by the time of the
    // click. With the label as context object, the connection ends when the label does.
    QObject::connect(l, &ClickableLabel::clicked, l, [address] { open_address(address); });
    return l;
}

ClickableLabel* make_website_link(QWidget* parent, const QString& text, const char* style) {
    return make_link_label(parent, text.isEmpty() ? gui::to_qstring(OVN_WEBSITE_LABEL) : text,
                           gui::to_qstring(OVN_WEBSITE_URL), style);
}

}  // namespace ovn::shell
