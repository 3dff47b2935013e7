#pragma once

// The bid readiness check's text box in the window's right pane: read-only,
// wrapped at its width; the readiness check rewrites it.

#include <vector>

#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>

#include "app/assembly/readiness.h"

namespace ovn::assembly::gui {

class ReadinessBox : public QTextEdit {
    Q_OBJECT
public:
    // GUI thread only.
    explicit ReadinessBox(QWidget* parent = nullptr);

    // Rewrites the box with `lines`, each in its style, and shows the first
    // "ERROR: " line at the top (the start when there is none), so that what
    // stops a bid is in sight without scrolling.
    void show_lines(const std::vector<ReadinessLine>& lines);

protected:
    // A new width moves the lines: the first error is brought back to the top.
    void resizeEvent(QResizeEvent* event) override;

private:
    void scroll_to_first_error();

    int first_error_ = -1;
};

// Text styles of the readiness box: "bad", "ok", "head", "rfpdetail"; any
// other name gives the plain format.
QTextCharFormat readiness_format(const QString& tag);

}  // namespace ovn::assembly::gui
