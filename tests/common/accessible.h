#pragma once

// Finding controls as assistive technology does: through the accessibility
// tree, by what each is announced as.

#include <functional>
#include <vector>

#include <QAccessible>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace ovn::testing {

// Every accessible object below `iface`, depth first.
inline void walk_accessible(QAccessibleInterface* iface,
                            const std::function<void(QAccessibleInterface*)>& visit) {
    if (iface == nullptr)
        return;
    visit(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        walk_accessible(iface->child(i), visit);
}

// What assistive technology announces an object as: the label naming it
// (the label whose buddy it is), else its accessible name.
inline QString accessible_label(QAccessibleInterface* i) {
    for (const auto& [other, relation] : i->relations(QAccessible::Label)) {
        if (qobject_cast<QLabel*>(other->object()))
            return other->text(QAccessible::Name);
    }
    return i->text(QAccessible::Name);
}

// The widgets of type T below `root` announced as `name`.
template <class T>
std::vector<T*> widgets_announced_as(const QWidget* root, const QString& name) {
    std::vector<T*> found;
    walk_accessible(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(root)),
                    [&](QAccessibleInterface* i) {
                        if (accessible_label(i) != name)
                            return;
                        if (auto* w = qobject_cast<T*>(i->object()))
                            found.push_back(w);
                    });
    return found;
}

// The widgets of type T below `root` whose accessible description is
// `description` (status lines: their name is what they say).
template <class T>
std::vector<T*> widgets_described_as(const QWidget* root, const QString& description) {
    std::vector<T*> found;
    walk_accessible(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(root)),
                    [&](QAccessibleInterface* i) {
                        if (i->text(QAccessible::Description) != description)
                            return;
                        if (auto* w = qobject_cast<T*>(i->object()))
                            found.push_back(w);
                    });
    return found;
}

// What assistive technology reads out for `w`.
inline QString accessible_text(QWidget* w) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i == nullptr ? QString() : i->text(QAccessible::Name);
}

}  // namespace ovn::testing
