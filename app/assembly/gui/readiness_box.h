#pragma once

// The bid readiness check's text box in the window's right pane: read-only,
// wrapped at its width; the readiness check rewrites it.

#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>

namespace ovn::assembly::gui {

class ReadinessBox : public QTextEdit {
    Q_OBJECT
public:
    // GUI thread only.
    explicit ReadinessBox(QWidget* parent = nullptr);
};

// Text styles of the readiness box: "bad", "ok", "head", "rfpdetail"; any
// other name gives the plain format.
QTextCharFormat readiness_format(const QString& tag);

}  // namespace ovn::assembly::gui
