#pragma once

// A one-line status label that never asks its row for more room: a text
// longer than the space it has is shown cut with "…", whole as its tool tip.
// The label's text stays the whole message, so assistive technology reads
// all of it.

#include <QLabel>

namespace ovn::gui {

class StatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The label's own width is no claim on the layout: the neighbours keep
    // theirs whatever the message.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The part of the text on screen now (all of it when it fits).
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The tool tip is the whole text, whoever set it.
    bool event(QEvent* event) override;
};

}  // namespace ovn::gui
