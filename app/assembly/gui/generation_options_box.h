#pragma once

// "Generation Options" in the window's right pane: flattening, letterhead and
// the signatures on Annexure-I's final page. The box holds the options; the
// readiness check and the generation run read them.

#include <QGroupBox>

#include "app/assembly/generation_state.h"

namespace ovn::assembly::gui {

class GenerationOptionsBox : public QGroupBox {
    Q_OBJECT
public:
    // Starts at the defaults of GenerationOptions. GUI thread only.
    explicit GenerationOptionsBox(QWidget* parent = nullptr);

    const GenerationOptions& options() const { return options_; }

signals:
    // After every change of an option by the operator.
    void options_changed();

private:
    GenerationOptions options_;
};

}  // namespace ovn::assembly::gui
