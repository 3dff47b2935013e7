#pragma once

// A label that acts like a link or a small button: a hand cursor, clicked()
// on a left click, and one Tab stop where Enter or the space bar clicks it.

#include <QLabel>

namespace ovn::gui {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text = {}, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A dotted frame while it has the keyboard, as buttons show.
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ovn::gui
