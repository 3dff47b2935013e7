#pragma once

// The profile panel: the saved-profile row and the Bidder Details form
// working together. It builds the bidder record on demand, loads and saves
// profiles through the profile store, backs them up and restores them, and
// opens the Import and Export Bidder Details windows. The rules it follows
// are the core's (panel_rules.h, profile_store.h, bidder_text.h).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QObject>

#include "app/profiles/panel_rules.h"
#include "app/profiles/profile_store.h"

class QCompleter;
class QDialog;
class QStringListModel;

namespace ovn::profiles::gui {

class ProfileForm;
class ProfileRow;

// The operator-facing dialogs, replaceable so that the panel can be driven
// without a person in front of it.
struct ProfileDialogs {
    // A folder dialog with a title; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title)> choose_directory;
    // An open-file dialog: title and name filters; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& filters)>
        open_file;
    // A save-file dialog: title, proposed name, default suffix, filter.
    std::function<QString(QWidget* parent, const QString& title, const QString& proposed,
                          const QString& suffix, const QString& filter)>
        save_file;
    // A message box titled with the application title.
    std::function<void(QWidget* parent, QMessageBox::Icon icon, const QString& text)> message;
    // The per-profile question of a restore: Yes, No or Cancel.
    std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text)>
        ask_yes_no_cancel;
    // The duplicate policy of a restore; nothing for cancel.
    std::function<std::optional<DuplicatePolicy>(QWidget* parent)> choose_duplicate_policy;
};

// Qt's standard dialogs and the duplicate-policy window below.
ProfileDialogs standard_profile_dialogs();

// The "Restore Profiles - Duplicate Handling" window, modal over `parent`;
// nothing when cancelled or closed.
std::optional<DuplicatePolicy> choose_restore_duplicate_mode(QWidget* parent);

class ProfilePanel : public QObject {
    Q_OBJECT
public:
    // Works on `row` and `form` (owned by the window); reads and writes the
    // store in `data_root`. Fills the saved-profile list and runs the type and
    // SLA rules once. GUI thread only, like every member.
    ProfilePanel(ProfileRow* row, ProfileForm* form, std::filesystem::path data_root,
                 QWidget* window, ProfileDialogs dialogs = standard_profile_dialogs());
    ~ProfilePanel() override;

    // --- what the rest of the window reads --------------------------------------
    // The bidder record built from the form (a new value on every call).
    BidderRecord get_firm() const;
    // The SLA answer ("No"/"Yes") and the comma-separated names; session
    // values, no part of a profile.
    std::string sla_yesno() const;
    std::string sla_names() const;
    // Storage key of the profile last loaded or saved; empty for New / Manual Entry.
    const std::string& active_profile_key() const { return active_key_; }
    ProfileStore& store() { return store_; }
    // Replaces the dialogs (a test answers them instead of a person).
    void set_dialogs(ProfileDialogs dialogs) { dialogs_ = std::move(dialogs); }

    // --- the form -----------------------------------------------------------------
    void apply_firm(const BidderRecord& firm);
    void update_profile_fields();
    void update_sla_controls();

    // --- the saved-profile drop-down -------------------------------------------------
    void refresh_profile_combo();
    void filter_profile_combo();
    void open_profile_dropdown();
    void on_profile_combo_return();
    void on_profile_combo_focus_out();
    void on_profile_selected(const QString& entry);
    void load_selected_profile();
    // The entries the drop-down lists now, and all of them.
    std::vector<std::string> shown_entries() const;
    const ProfileChoices& choices() const { return choices_; }

    // --- commands ---------------------------------------------------------------------
    // Save Bidder Profile with read-back check; the key, or empty. `silent`
    // shows no box (the generation run's saves).
    std::string save_current_profile(bool silent = false);
    void backup_all_profiles();
    void restore_profiles();
    // The import window, modal and open; it closes itself.
    QDialog* open_text_import();
    // The export window, or null when there is nothing to export.
    QDialog* open_text_export();

signals:
    // The main window's status line.
    void status_changed(const QString& text);
    // The bidder data changed in a way the readiness check must see.
    void profile_changed();
    // A load or New / Manual Entry ends the session's signature choice.
    void signature_selection_reset();

private:
    void connect_row();
    void connect_form();
    void set_shown_entries(const std::vector<std::string>& entries);
    void show_entry(const QString& entry);
    void show_values(const PanelValues& values);
    void message(QMessageBox::Icon icon, const std::string& text);

    ProfileRow* row_;
    ProfileForm* form_;
    QWidget* window_;
    ProfileDialogs dialogs_;
    ProfileStore store_;

    ProfileChoices choices_;
    std::string last_applied_{NEW_MANUAL_ENTRY};
    std::string active_key_;
    std::string manual_entity_no_;
    std::string manual_entity_date_;
    QStringListModel* search_model_ = nullptr;
    QCompleter* search_list_ = nullptr;
};

}  // namespace ovn::profiles::gui
