#pragma once

// "Generation Options" in the window's right pane: flattening, letterhead and
// the signatures on Annexure-I's final page. The box holds the options; the
// readiness check and the generation run read them.

#include <QGroupBox>

namespace ovn::assembly::gui {

struct GenerationOptions {
    bool flatten_output = false;
    bool annexure_letterhead = false;
    int annex1_final_signs = 3;  // 2 or 3
};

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
