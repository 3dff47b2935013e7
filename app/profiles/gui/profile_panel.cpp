/*
 * Ties the saved-profile field, the bidder form and the profile store together. Picking an entry
 * loads its record into the form; saving sends the form's record to the store and refreshes the
 * entries; the text dialogs fill the form from notes or write it out. choices_ maps shown entries
 * to store keys, active_key_ is the key passed to the next save, and last_applied_ is the entry
 * given to the focus-out rule. The manual registration values live here because the form does not
 * carry them. File choosers, messages and questions go through dialogs_, so a caller can supply
 * its own.
 */
#include "app/profiles/gui/profile_panel.h"

#include <algorithm>
#include <system_error>
#include <variant>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QVBoxLayout>

#include "app/common/atomic_file.h"
#include "app/common/build_settings.h"
#include "app/common/gui/brand_style.h"
#include "app/common/gui/qt_convert.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/gui/profile_form.h"
#include "app/profiles/gui/profile_row.h"
#include "app/profiles/unicode_text_p.h"

namespace ovn::profiles::gui {
namespace {

namespace fs = std::filesystem;
using ovn::gui::path_to_qstring;
using ovn::gui::qstring_to_path;
using ovn::gui::to_qstring;
using ovn::gui::to_utf8;
using ovn::gui::ui_font;

const QString APP_TITLE = QStringLiteral(ORVANE_APP_NAME);

// A bidder note is a few lines; anything this large is not one.
constexpr qint64 MAX_BIDDER_TEXT_BYTES = 4 * 1024 * 1024;

QMessageBox::Icon icon_of(Notice::Kind kind) {
    switch (kind) {
        case Notice::Kind::Warning:
            return QMessageBox::Warning;
        case Notice::Kind::Error:
            return QMessageBox::Critical;
        case Notice::Kind::Info:
            break;
    }
    return QMessageBox::Information;
}

QLabel* bold_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(ui_font(9, true));
    return l;
}

QStringList to_qstrings(const std::vector<std::string>& entries) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& e : entries)
        list.push_back(to_qstring(e));
    return list;
}

// The lower limit of 0 keeps the window's top left corner from going negative when it is larger
// than the screen: 1000 wide on 800 gives -100, raised to 0. With no screen the window is only
// resized.
void centre_on_screen(QWidget* w, const QSize& size) {
    w->resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        w->move(std::max(0, area.x() + (area.width() - size.width()) / 2),
                std::max(0, area.y() + (area.height() - size.height()) / 2));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Dialogs

std::optional<DuplicatePolicy> choose_restore_duplicate_mode(QWidget* parent) {
    // Runs until the user answers. chosen is set by the four policy buttons alone, so Cancel
    // Restore, Escape and closing the window all return an empty optional.
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Restore Profiles - Duplicate Handling"));
    dlg.setModal(true);
    auto* v = new QVBoxLayout(&dlg);
    v->addWidget(bold_label(QStringLiteral("If a profile already exists, what should Restore do?"),
                            &dlg));
    auto* note = new QLabel(
        QStringLiteral("This choice can be applied to ALL duplicate profiles in this restore."),
        &dlg);
    note->setWordWrap(true);
    note->setMaximumWidth(470);
    v->addWidget(note);

    std::optional<DuplicatePolicy> chosen;
    const std::pair<const char*, DuplicatePolicy> choices[] = {
        {"Replace All", DuplicatePolicy::ReplaceAll},
        {"Keep Both All", DuplicatePolicy::KeepAll},
        {"Ask One-by-One", DuplicatePolicy::Ask},
        {"Skip Existing", DuplicatePolicy::SkipAll},
    };
    for (const auto& [text, policy] : choices) {
        auto* b = new QPushButton(QString::fromLatin1(text), &dlg);
        // Buttons in a dialog are auto-default, and whichever had the focus would take Enter; this
        // leaves the key to the one set as default.
        b->setAutoDefault(false);
        // Enter keeps both copies: nothing stored is lost by a hasty key.
        if (policy == DuplicatePolicy::KeepAll) {
            b->setDefault(true);
            b->setFocus();
        }
        v->addWidget(b);
        // exec returns before dlg and chosen go out of scope, so both can be captured by
        // reference; policy changes with each turn of the loop and is copied.
        QObject::connect(b, &QPushButton::clicked, &dlg, [&dlg, &chosen, policy = policy] {
            chosen = policy;
            dlg.accept();
        });
    }
    v->addSpacing(8);
    auto* cancel = new QPushButton(QStringLiteral("Cancel Restore"), &dlg);
    cancel->setAutoDefault(false);
    v->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    dlg.adjustSize();
    centre_on_screen(&dlg, dlg.sizeHint().expandedTo(QSize(500, 0)));
    dlg.exec();
    return chosen;
}

ProfileDialogs standard_profile_dialogs() {
    // The Qt dialogs behind ProfileDialogs. Each call blocks until the user answers, and an empty
    // string from a chooser means it was cancelled.
    ProfileDialogs d;
    d.choose_directory = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title);
    };
    d.open_file = [](QWidget* parent, const QString& title, const QString& filters) {
        return QFileDialog::getOpenFileName(parent, title, QString(), filters);
    };
    d.save_file = [](QWidget* parent, const QString& title, const QString& proposed,
                     const QString& suffix, const QString& filter) {
        // Built by hand because the static getSaveFileName takes no default suffix; with "txt" a
        // typed name abc is returned as abc.txt.
        QFileDialog dlg(parent, title, QString(), filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(suffix);
        dlg.selectFile(proposed);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().front();
    };
    d.message = [](QWidget* parent, QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, APP_TITLE, text, QMessageBox::Ok, parent);
        box.exec();
    };
    d.ask_yes_no_cancel = [](QWidget* parent, const QString& text) {
        // No keeps both copies, the answer that loses nothing.
        return QMessageBox::question(parent, APP_TITLE, text,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                     QMessageBox::No);
    };
    d.choose_duplicate_policy = &choose_restore_duplicate_mode;
    return d;
}

// ---------------------------------------------------------------------------
// The panel

ProfilePanel::ProfilePanel(ProfileRow* row, ProfileForm* form, fs::path data_root,
                           QWidget* window, ProfileDialogs dialogs)
    : QObject(window),
      row_(row),
      form_(form),
      window_(window),
      dialogs_(std::move(dialogs)),
      store_(std::move(data_root)) {
    // Signals emitted during this set-up reach no outside receiver, as nobody can connect before
    // the constructor ends. The row and the form are held as plain pointers and have to stay alive
    // as long as the panel uses them.
    search_model_ = new QStringListModel(this);
    search_list_ = new QCompleter(search_model_, this);
    // The list shows the search's entries as they are; the completer only
    // presents them under the field without taking the keyboard.
    search_list_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // setWidget rather than QLineEdit::setCompleter: the field would otherwise drive the completer
    // itself, beside the search in filter_profile_combo.
    search_list_->setWidget(row_->search_edit());
    search_list_->popup()->setAccessibleName(QStringLiteral("Saved profiles found"));
    connect_row();
    connect_form();
    refresh_profile_combo();
    update_sla_controls();
    update_profile_fields();
}

ProfilePanel::~ProfilePanel() = default;

void ProfilePanel::connect_row() {
    connect(row_, &ProfileRow::save_requested, this, [this] { save_current_profile(false); });
    connect(row_, &ProfileRow::backup_requested, this, &ProfilePanel::backup_all_profiles);
    connect(row_, &ProfileRow::restore_requested, this, &ProfilePanel::restore_profiles);
    connect(row_, &ProfileRow::import_requested, this, [this] { open_text_import(); });
    connect(row_, &ProfileRow::export_requested, this, [this] { open_text_export(); });

    QComboBox* combo = row_->profile_combo();
    // activated reports a choice made by the user and not an index set by code, so refilling the
    // drop-down cannot load a profile. The drop-down and the search list both end in
    // on_profile_selected.
    connect(combo, &QComboBox::activated, this,
            [this, combo](int index) { on_profile_selected(combo->itemText(index)); });
    connect(search_list_, qOverload<const QString&>(&QCompleter::activated), this,
            &ProfilePanel::on_profile_selected);
    ProfileSearchEdit* edit = row_->search_edit();
    connect(edit, &ProfileSearchEdit::enter_pressed, this, &ProfilePanel::on_profile_combo_return);
    connect(edit, &ProfileSearchEdit::left, this, &ProfilePanel::on_profile_combo_focus_out);
    // Every edit of the typed text searches again, with the list open or not.
    connect(edit, &QLineEdit::textEdited, this, &ProfilePanel::filter_profile_combo);
}

void ProfilePanel::connect_form() {
    connect(form_->type_combo(), &QComboBox::currentTextChanged, this,
            &ProfilePanel::update_profile_fields);
    connect(form_->sla_yesno(), &QComboBox::currentTextChanged, this,
            &ProfilePanel::update_sla_controls);
    // field_edit is null for the bidder type, whose changes come through its combo above.
    // editingFinished comes on Enter or focus loss, so profile_changed is not emitted at each key.
    for (const FieldSpec& f : FIELDS) {
        if (QLineEdit* edit = form_->field_edit(f.key))
            connect(edit, &QLineEdit::editingFinished, this, &ProfilePanel::profile_changed);
    }
}

// The form returns the manual registration values empty, so the panel's copies are put in before
// the record is built.
BidderRecord ProfilePanel::get_firm() const {
    PanelValues v = form_->values();
    v.manual_entity_no = manual_entity_no_;
    v.manual_entity_date = manual_entity_date_;
    return firm_from_panel(v);
}

std::string ProfilePanel::sla_yesno() const {
    return to_utf8(form_->sla_yesno()->currentText());
}

std::string ProfilePanel::sla_names() const {
    return to_utf8(form_->sla_names()->text());
}

void ProfilePanel::message(QMessageBox::Icon icon, const std::string& text) {
    dialogs_.message(window_, icon, to_qstring(text));
}

// ---------------------------------------------------------------------------
// The form

void ProfilePanel::show_values(const PanelValues& values) {
    // Kept here because set_values ignores the manual registration values; get_firm reads them
    // back from these members.
    manual_entity_no_ = values.manual_entity_no;
    manual_entity_date_ = values.manual_entity_date;
    {
        // set_values changes the type before the other fields. Unblocked, that change would run
        // update_profile_fields at once, on the new type with the previous record's texts; it runs
        // below instead, when the form is filled.
        const QSignalBlocker quiet(form_->type_combo());
        form_->set_values(values);
    }
    update_profile_fields();
}

void ProfilePanel::apply_firm(const BidderRecord& firm) {
    show_values(panel_values_from_firm(firm));
}

// Reads the whole form, lets the type rules alter the values and writes them back, then adapts
// labels and enabled inputs. This is also the handler of the type combo, so the write-back is done
// with the combo blocked, or a changed type would call it again. Unchanged texts are not
// rewritten, which leaves the operator's cursor in place.
void ProfilePanel::update_profile_fields() {
    PanelValues v = form_->values();
    apply_type_rules(v);
    {
        const QSignalBlocker quiet(form_->type_combo());
        form_->set_values(v);
    }
    form_->show_type_view(type_view(v.field("constitution")));
    emit profile_changed();
}

// When the answer closes the names field its text is dropped too, so a later opening starts empty.
void ProfilePanel::update_sla_controls() {
    const bool open = sla_names_enabled(sla_yesno());
    form_->sla_names()->setEnabled(open);
    if (!open)
        form_->sla_names()->clear();
    emit profile_changed();
}

// ---------------------------------------------------------------------------
// The saved-profile drop-down

std::vector<std::string> ProfilePanel::shown_entries() const {
    // The entries listed now, which after a search are the matches alone; entry_for_return gets
    // them beside the full choices.
    std::vector<std::string> shown;
    const QComboBox* combo = row_->profile_combo();
    for (int i = 0; i < combo->count(); ++i)
        shown.push_back(to_utf8(combo->itemText(i)));
    return shown;
}

// Replaces the entries of both lists, the drop-down and the search popup, while the text in the
// field and its cursor stay as they were. Loads nothing.
void ProfilePanel::set_shown_entries(const std::vector<std::string>& entries) {
    QComboBox* combo = row_->profile_combo();
    QLineEdit* edit = row_->search_edit();
    // Saved first because clear empties the field of an editable combo.
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();
    const QStringList list = to_qstrings(entries);
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItems(list);
        // The whole entry on hover, and a list as wide as its longest entry:
        // two copies of one firm differ only at their end.
        int widest = 0;
        const QFontMetrics fm(combo->view()->font());
        for (int i = 0; i < list.size(); ++i) {
            combo->setItemData(i, list[i], Qt::ToolTipRole);
            widest = std::max(widest, fm.horizontalAdvance(list[i]));
        }
        combo->view()->setMinimumWidth(widest + 40);
        // The current entry follows the text, so that the drop-down's own
        // idea of the choice never differs from what is shown.
        const int shown = combo->findText(typed, Qt::MatchExactly);
        if (shown >= 0)
            combo->setCurrentIndex(shown);
        // Set last, because filling an empty combo and setting an index can both put an entry's
        // text into the field.
        combo->setEditText(typed);
    }
    edit->setCursorPosition(cursor);
    search_model_->setStringList(list);
}

// Shows an entry without loading it. The index is looked up among the entries listed now, so the
// full list has to be back for an entry outside the current matches; one that is not found is
// shown as text while the index stays.
void ProfilePanel::show_entry(const QString& entry) {
    QComboBox* combo = row_->profile_combo();
    const QSignalBlocker quiet(combo);
    const int index = combo->findText(entry, Qt::MatchExactly);
    if (index >= 0)
        combo->setCurrentIndex(index);
    combo->setEditText(entry);
}

// Reads the store again and rebuilds the entries. The shown entry survives if it still exists;
// otherwise the field goes to NEW_MANUAL_ENTRY, for example after a save that changed the entry's
// text. The form and active_key_ are left alone, so a caller that wants another entry shown does
// so afterwards, as save_current_profile does.
void ProfilePanel::refresh_profile_combo() {
    choices_ = profile_choices(store_.load_profile_db());
    std::string shown = to_utf8(row_->search_edit()->text());
    if (shown != NEW_MANUAL_ENTRY && !choices_.keys.contains(shown))
        shown = std::string(NEW_MANUAL_ENTRY);
    set_shown_entries(choices_.entries);
    show_entry(to_qstring(shown));
    last_applied_ = shown;
}

void ProfilePanel::filter_profile_combo() {
    // Filters choices_.entries and not the list on screen, so deleting a letter can bring entries
    // back.
    set_shown_entries(filter_profile_entries(choices_.entries, to_utf8(row_->search_edit()->text())));
    open_profile_dropdown();
}

void ProfilePanel::open_profile_dropdown() {
    ProfileSearchEdit* edit = row_->search_edit();
    // The model holds the matches already, so the completer gets no prefix of its own.
    search_list_->setCompletionPrefix(QString());
    // Wide enough for whole entries: the PAN at their end is what tells two
    // profiles of one firm apart.
    QAbstractItemView* list = search_list_->popup();
    const int width = std::max(edit->width(), list->sizeHintForColumn(0) + 32);
    search_list_->complete(QRect(0, 0, width, edit->height()));
    // Nothing preselected: Enter decides by the search rules, not by a highlight.
    search_list_->popup()->setCurrentIndex(QModelIndex());
    // Typing goes on in the field; end(false) selects nothing, so the next key adds to the text
    // instead of replacing it.
    edit->setFocus(Qt::OtherFocusReason);
    edit->end(false);
}

// Enter asks entry_for_return which entry the typed text means. No answer leaves the field, the
// list and the form untouched; an answer is loaded just as a click on it would be.
void ProfilePanel::on_profile_combo_return() {
    const std::string typed = to_utf8(row_->search_edit()->text());
    const auto entry = entry_for_return(typed, shown_entries(), choices_);
    if (!entry)
        return;
    search_list_->popup()->hide();
    show_entry(to_qstring(*entry));
    on_profile_selected(to_qstring(*entry));
}

// Leaving the field loads nothing: the full list comes back, and entry_after_focus_out decides
// from the typed text and last_applied_ which entry the field shows. The list is restored first so
// that show_entry can find that entry's index.
void ProfilePanel::on_profile_combo_focus_out() {
    const std::string typed = to_utf8(row_->search_edit()->text());
    set_shown_entries(choices_.entries);
    const std::string keep = entry_after_focus_out(typed, choices_, last_applied_);
    if (keep != typed)
        show_entry(to_qstring(keep));
}

// Reached by a pick in either list and by Enter. The full list and the entry's text are set first
// because load_selected_profile takes the entry from the field, not from a parameter.
void ProfilePanel::on_profile_selected(const QString& entry) {
    set_shown_entries(choices_.entries);
    show_entry(entry);
    const std::string chosen = to_utf8(entry);
    if (chosen == NEW_MANUAL_ENTRY) {
        // With the key cleared, the next save is no longer tied to the profile loaded before. The
        // form keeps its contents.
        active_key_.clear();
        emit signature_selection_reset();
        emit status_changed(entry);
        last_applied_ = chosen;
        emit profile_changed();
        return;
    }
    load_selected_profile();
}

void ProfilePanel::load_selected_profile() {
    const std::string entry = to_utf8(row_->search_edit()->text());
    const auto it = choices_.keys.find(entry);
    if (it == choices_.keys.end())
        return;
    const std::string key = it->second;
    // Read afresh, since choices_ holds keys and not records. A key that has gone from the store,
    // or a value that is no object, is loaded as an empty record.
    const ProfileDb db = store_.load_profile_db();
    const nlohmann::ordered_json* stored = db.find(key);
    const BidderRecord firm =
        stored && stored->is_object() ? *stored : BidderRecord(BidderRecord::object());
    apply_firm(firm);
    // Set once the form holds the record. apply_firm has emitted profile_changed already, with the
    // previous key still active; the one at the end follows when form, key and entry agree.
    active_key_ = key;
    last_applied_ = entry;
    emit signature_selection_reset();
    const std::string title = field_text(firm, "_title");
    emit status_changed(to_qstring("Loaded saved bidder: " + (title.empty() ? key : title)));
    emit profile_changed();
}

// ---------------------------------------------------------------------------
// Commands

std::string ProfilePanel::save_current_profile(bool silent) {
    // Passes the active key, empty for a manual entry, along with the form's record. silent drops
    // the message alone; the save and the refresh are the same.
    const SaveOutcome outcome = store_.save_current_profile(get_firm(), active_key_);
    // After VerifyFailed the panel moves to the outcome's key as well, but the return value stays
    // empty, as for any status other than Saved.
    if (outcome.status == SaveOutcome::Status::Saved ||
        outcome.status == SaveOutcome::Status::VerifyFailed) {
        active_key_ = outcome.key;
        refresh_profile_combo();
        // The map runs from entry to key, so the entry is searched by its key. This is needed
        // because the refresh goes back to NEW_MANUAL_ENTRY when the entry's text has changed.
        for (const auto& [entry, key] : choices_.keys) {
            if (key == outcome.key) {
                show_entry(to_qstring(entry));
                last_applied_ = entry;
                break;
            }
        }
    }
    if (!silent) {
        const Notice n = save_outcome_notice(outcome);
        message(icon_of(n.kind), n.text);
    }
    return outcome.status == SaveOutcome::Status::Saved ? outcome.key : std::string();
}

void ProfilePanel::backup_all_profiles() {
    const QString dir = dialogs_.choose_directory(
        window_, QStringLiteral("Choose permanent backup folder (OneDrive / Google Drive / Pen "
                                "Drive)"));
    if (dir.isEmpty())
        return;
    // Errors end in a message: an exception must not travel out of a slot into Qt's event loop.
    try {
        const fs::path file = store_.backup_all_profiles(qstring_to_path(dir));
        message(QMessageBox::Information,
                "All bidder profiles backed up successfully.\n\n" + file.string() +
                    "\n\nFuture profile saves will also update this backup automatically.");
    } catch (const std::exception& e) {
        message(QMessageBox::Critical, std::string("Profile backup failed:\n") + e.what());
    }
}

void ProfilePanel::restore_profiles() {
    const QString file = dialogs_.open_file(
        window_, QStringLiteral("Restore bidder profiles"),
        QStringLiteral("OVN Profile Backup (*.ovnbackup);;JSON files (*.json);;All files (*)"));
    if (file.isEmpty())
        return;
    try {
        // The store calls back for its decisions: the first function supplies the policy for
        // duplicates, the second the answer for one duplicate, named by its title or key.
        const auto report = store_.restore_profiles(
            qstring_to_path(file), [this] { return dialogs_.choose_duplicate_policy(window_); },
            [this](const std::string& title_or_key) {
                // Cancel and Escape both arrive at the default and skip this one profile.
                switch (dialogs_.ask_yes_no_cancel(window_,
                                                   to_qstring(duplicate_question(title_or_key)))) {
                    case QMessageBox::Yes:
                        return DuplicateChoice::Replace;
                    case QMessageBox::No:
                        return DuplicateChoice::KeepBoth;
                    default:
                        return DuplicateChoice::Skip;
                }
            });
        if (!report)
            return;
        refresh_profile_combo();
        const Notice n = restore_notice(*report);
        message(icon_of(n.kind), n.text);
    } catch (const std::exception& e) {
        message(QMessageBox::Critical, std::string("Profile restore failed:\n") + e.what());
    }
}

// Returns at once with the dialog open; the work is done in the button handlers. The dialog
// deletes itself when closed, so the returned pointer is good until then, and the handlers have
// dlg as context and are disconnected with it.
QDialog* ProfilePanel::open_text_import() {
    auto* dlg = new QDialog(window_);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("Import Bidder Details - ") + APP_TITLE);
    dlg->setWindowModality(Qt::ApplicationModal);
    QSize size(820, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        // Stays between 820 x 550 and 880 x 650: a 1366 x 768 screen gives 880 x 650, an 800 x 600
        // one 820 x 550.
        size = QSize(std::min(880, std::max(s.width(), 900) - 80),
                     std::min(650, std::max(s.height(), 650) - 100));
    }
    centre_on_screen(dlg, size);

    auto* v = new QVBoxLayout(dlg);
    v->addWidget(bold_label(QStringLiteral("Paste bidder profile text or load a .txt file."), dlg));
    auto* security = new QLabel(
        QStringLiteral("Security: portal IDs/passwords, vendor credentials, PROFILE/password lines "
                       "and UDIN are ignored and NEVER saved in the bidder profile."),
        dlg);
    security->setWordWrap(true);
    security->setMaximumWidth(820);
    security->setStyleSheet(QStringLiteral("color: #9b1c1c;"));
    v->addWidget(security);
    auto* box = new QPlainTextEdit(dlg);
    box->setAccessibleName(QStringLiteral("Bidder text"));
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setUndoRedoEnabled(true);
    v->addWidget(box, 1);
    auto* status = new QLabel(
        QStringLiteral("Detected fields will replace only matching profile fields; other manual "
                       "fields are preserved."),
        dlg);
    // Read out as what it says; the description tells what it is.
    status->setAccessibleDescription(QStringLiteral("Import status"));
    v->addWidget(status);
    auto* buttons = new QHBoxLayout;
    auto* paste = new QPushButton(QStringLiteral("Paste Clipboard"), dlg);
    auto* load = new QPushButton(QStringLiteral("Load .TXT File"), dlg);
    auto* fill = new QPushButton(QStringLiteral("Parse && Fill"), dlg);
    fill->setAccessibleName(QStringLiteral("Parse & Fill"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dlg);
    for (QPushButton* b : {paste, load, fill, cancel})
        b->setAutoDefault(false);
    buttons->addWidget(paste);
    buttons->addWidget(load);
    buttons->addStretch(1);
    buttons->addWidget(fill);
    buttons->addWidget(cancel);
    v->addLayout(buttons);

    if (const QClipboard* clip = QGuiApplication::clipboard()) {
        const QString text = clip->text();
        // Clipboard text that does not look like a bidder note stays out of the box; the Paste
        // button takes it without this test.
        if (clipboard_looks_like_bidder_text(to_utf8(text)))
            box->setPlainText(text);
    }
    box->setFocus();

    connect(paste, &QPushButton::clicked, dlg, [this, dlg, box, status] {
        const QClipboard* clip = QGuiApplication::clipboard();
        const QString text = clip ? clip->text() : QString();
        if (text.isEmpty()) {
            dialogs_.message(dlg, QMessageBox::Warning,
                             QStringLiteral("Clipboard does not contain text."));
            return;
        }
        box->setPlainText(text);
        status->setText(QStringLiteral("Clipboard text pasted. Click Parse & Fill."));
    });
    connect(load, &QPushButton::clicked, dlg, [this, dlg, box, status] {
        const QString file = dialogs_.open_file(dlg, QStringLiteral("Select bidder text file"),
                                                QStringLiteral("Text files (*.txt);;All files (*)"));
        if (file.isEmpty())
            return;
        try {
            const fs::path path = qstring_to_path(file);
            // Checked before reading, so a huge file is not pulled into memory; exactly 4194304
            // bytes still pass. The throw, like a failure of file_size, ends in the message below.
            if (fs::file_size(path) > static_cast<std::uintmax_t>(MAX_BIDDER_TEXT_BYTES))
                throw std::runtime_error("The file is too large to be a bidder text.");
            box->setPlainText(to_qstring(decode_text_bytes(read_whole_file(path))));
            status->setText(QStringLiteral("Text file loaded. Click Parse & Fill."));
        } catch (const std::exception& e) {
            dialogs_.message(dlg, QMessageBox::Critical,
                             QStringLiteral("Could not read text file:\n") + to_qstring(e.what()));
        }
    });
    connect(fill, &QPushButton::clicked, dlg, [this, dlg, box] {
        // The panel's manual registration values complete the form's, so parse_and_fill starts
        // from the full present state and its result can replace that state whole.
        PanelValues current = form_->values();
        current.manual_entity_no = manual_entity_no_;
        current.manual_entity_date = manual_entity_date_;
        const auto result = parse_and_fill(current, to_utf8(box->toPlainText()));
        // A refusal keeps the dialog open with its text, to be corrected and tried again.
        if (const auto* refused = std::get_if<TextFillRefused>(&result)) {
            dialogs_.message(dlg, QMessageBox::Warning, to_qstring(refused->warning));
            return;
        }
        const TextFill& filled = std::get<TextFill>(result);
        show_values(filled.values);
        emit status_changed(to_qstring(MSG_TEXT_IMPORT_DONE));
        dialogs_.message(dlg, QMessageBox::Information, to_qstring(filled.message));
        // Comes last because it closes the dialog, which is then deleted.
        dlg->accept();
    });
    connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    dlg->show();
    return dlg;
}

QDialog* ProfilePanel::open_text_export() {
    // A snapshot: the text and the proposed file name come from the form as it is now. The dialog
    // is not modal, and later edits in the form do not reach it.
    const BidderRecord firm = get_firm();
    // A name of blanks counts as none; the caller then gets a null pointer and no dialog.
    if (trim(field_text(firm, "firm_name")).empty()) {
        message(QMessageBox::Warning, std::string(MSG_EXPORT_NEEDS_NAME));
        return nullptr;
    }
    auto* dlg = new QDialog(window_);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("Export Bidder Details - ") + APP_TITLE);
    auto* v = new QVBoxLayout(dlg);
    v->addWidget(bold_label(QStringLiteral("Bidder profile as plain text"), dlg));
    for (const char* note :
         {"Copy this, or save it as a .TXT file. Import Bidder Details reads it back exactly as "
          "it is.",
          "Portal IDs, passwords and UDIN are never part of a bidder profile, so none appear "
          "here."}) {
        auto* l = new QLabel(QString::fromLatin1(note), dlg);
        l->setFont(ui_font(8));
        v->addWidget(l);
    }
    auto* box = new QPlainTextEdit(dlg);
    box->setAccessibleName(QStringLiteral("Bidder profile text"));
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics fm(box->font());
    // Room for 86 characters and 24 lines of the fixed font; at 8 pixels a character the width is
    // 8 * 86 + 24 = 712.
    box->setMinimumSize(fm.horizontalAdvance(QLatin1Char('M')) * 86 + 24,
                        fm.lineSpacing() * 24 + 12);
    // The text's closing line break is added back when it is saved.
    QString text = to_qstring(bidder_profile_to_text(firm));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    box->setPlainText(text);
    // Selected here and given the focus below, so the copy shortcut takes the whole text at once.
    box->selectAll();
    v->addWidget(box, 1);
    auto* status = new QLabel(dlg);
    status->setAccessibleDescription(QStringLiteral("Export status"));
    v->addWidget(status);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Copy to Clipboard"), dlg);
    auto* save = new QPushButton(QStringLiteral("Save as .TXT File"), dlg);
    auto* close = new QPushButton(QStringLiteral("Close"), dlg);
    for (QPushButton* b : {copy, save, close})
        b->setAutoDefault(false);
    buttons->addWidget(copy);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(close);
    v->addLayout(buttons);

    connect(copy, &QPushButton::clicked, dlg, [box, status] {
        QClipboard* clip = QGuiApplication::clipboard();
        if (clip == nullptr) {
            status->setText(QStringLiteral("Clipboard is not available. Use Save as .TXT instead."));
            return;
        }
        clip->setText(box->toPlainText());
        status->setText(QStringLiteral("Copied to clipboard."));
    });
    // Worked out now and copied into the handler, since firm is gone when the button is clicked.
    const QString proposed = to_qstring(export_file_name(firm));
    connect(save, &QPushButton::clicked, dlg, [this, dlg, box, status, proposed] {
        const QString file =
            dialogs_.save_file(dlg, QStringLiteral("Save bidder profile as text"), proposed,
                               QStringLiteral("txt"), QStringLiteral("Text file (*.txt)"));
        if (file.isEmpty())
            return;
        try {
            const fs::path path = qstring_to_path(file);
            // What the box holds ends with exactly one line break, however it was edited.
            QString content = box->toPlainText();
            // Spaces at the end go too: "abc" followed by a blank and two line breaks is saved as
            // "abc" and one line break.
            while (content.endsWith(QLatin1Char('\n')) || content.endsWith(QLatin1Char(' ')))
                content.chop(1);
            write_file_atomically(path, to_utf8(content) + "\n");
            status->setText(QStringLiteral("Saved: ") + path_to_qstring(path.filename()));
        } catch (const std::exception& e) {
            dialogs_.message(dlg, QMessageBox::Critical,
                             QStringLiteral("Could not save the file:\n") + to_qstring(e.what()));
        }
    });
    connect(close, &QPushButton::clicked, dlg, &QDialog::close);
    dlg->show();
    box->setFocus();
    return dlg;
}

}  // namespace ovn::profiles::gui
