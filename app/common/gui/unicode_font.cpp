#include "app/common/gui/unicode_font.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "app/common/gui/qt_convert.h"

namespace ovn::gui {

bool register_unicode_font(const std::filesystem::path& file) {
    const int id = QFontDatabase::addApplicationFont(path_to_qstring(file));
    if (id < 0)
        return false;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return false;
    // Qt falls back per character through a family's substitutes; the
    // interface families and the generic ones get the shipped font there.
    const QFont plain;
    for (const QString& family :
         {QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"),
          QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif"), plain.defaultFamily()})
        QFont::insertSubstitutions(family, families);
    return true;
}

}  // namespace ovn::gui
