#pragma once

// A label whose text wraps at a fixed width (or the width it gets, when less).

#include <QLabel>

namespace ovn::gui {

class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    WrappedLabel(const QString& text, int wrap_width, QWidget* parent = nullptr);

    // QLabel answers for the width offered even when its maximum width keeps
    // it narrower; a layout would then give it too few lines and overlap the
    // widgets below.
    int heightForWidth(int width) const override;
};

}  // namespace ovn::gui
