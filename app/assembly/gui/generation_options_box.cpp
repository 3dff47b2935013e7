/*
 * Builds the option controls and keeps one options struct in step with them. Values go from the
 * struct's defaults to the widgets once, in the constructor. After that, each change by the
 * operator is stored in the struct first and then announced, so a listener that reads the options
 * on the signal sees the new value.
 */
#include "app/assembly/gui/generation_options_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ovn::assembly::gui {

GenerationOptionsBox::GenerationOptionsBox(QWidget* parent)
    : QGroupBox(QStringLiteral("Generation Options"), parent) {
    auto* v = new QVBoxLayout(this);
    auto* flatten = new QCheckBox(QStringLiteral("Flatten final PDF to image (recommended)"), this);
    auto* letterhead = new QCheckBox(QStringLiteral("Add letterhead on Annexure VIII && X"), this);
    flatten->setChecked(options_.flatten_output);
    letterhead->setChecked(options_.annexure_letterhead);
    v->addWidget(flatten);
    v->addWidget(letterhead);
    auto* signs = new QHBoxLayout;
    signs->addWidget(new QLabel(QStringLiteral("Annexure-I final page:"), this));
    auto* signs_2 = new QRadioButton(QStringLiteral("2 Sign"), this);
    auto* signs_3 = new QRadioButton(QStringLiteral("3 Sign (Recommended)"), this);
    // The button ids are the signature counts themselves, so a clicked id is stored directly and
    // the default of 3 selects the second button.
    auto* group = new QButtonGroup(this);
    group->addButton(signs_2, 2);
    group->addButton(signs_3, 3);
    group->button(options_.annex1_final_signs)->setChecked(true);
    signs->addWidget(signs_2);
    signs->addWidget(signs_3);
    signs->addStretch(1);
    v->addLayout(signs);

    // Connected after the defaults are put into the check boxes, so construction itself announces
    // no change.
    connect(flatten, &QCheckBox::toggled, this, [this](bool on) {
        options_.flatten_output = on;
        emit options_changed();
    });
    connect(letterhead, &QCheckBox::toggled, this, [this](bool on) {
        options_.annexure_letterhead = on;
        emit options_changed();
    });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        options_.annex1_final_signs = id;
        emit options_changed();
    });
}

}  // namespace ovn::assembly::gui
