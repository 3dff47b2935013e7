#pragma once

// The Bidder Details form of the profile panel: its heading, one input per
// field of the bidder record in FIELDS order (the bidder type a read-only
// drop-down), the registration box, the SLA question and the notes. It shows
// and reads plain values; the rules behind them are the panel's.

#include <map>
#include <string>
#include <string_view>

#include <QWidget>

#include "app/profiles/panel_rules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ovn::profiles::gui {

class ProfileForm : public QWidget {
    Q_OBJECT
public:
    // GUI thread only. Each input is named by its label (the label's buddy).
    explicit ProfileForm(QWidget* parent = nullptr);

    // What the form holds; the manual registration values are not on screen
    // and come back empty here.
    PanelValues values() const;
    // Shows `values` (manual registration values are ignored).
    void set_values(const PanelValues& values);
    // Labels and enabled inputs of a type.
    void show_type_view(const TypeView& view);

    QComboBox* type_combo() const { return type_; }
    QLineEdit* field_edit(std::string_view key) const;
    QPlainTextEdit* entity_text() const { return entity_text_; }
    QComboBox* sla_yesno() const { return sla_yesno_; }
    QLineEdit* sla_names() const { return sla_names_; }

private:
    void build_fields();

    QComboBox* type_ = nullptr;
    std::map<std::string, QLineEdit*, std::less<>> edits_;
    std::map<std::string, QLabel*, std::less<>> labels_;
    QPlainTextEdit* entity_text_ = nullptr;
    QComboBox* sla_yesno_ = nullptr;
    QLineEdit* sla_names_ = nullptr;
};

}  // namespace ovn::profiles::gui
