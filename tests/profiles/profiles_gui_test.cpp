// The profile panel headless (Qt's offscreen platform): the saved-profile row
// and the Bidder Details form on a plain window, driven as assistive
// technology sees them, by accessible name; the dialogs are answered by the
// test.

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/common/atomic_file.h"
#include "app/common/gui/qt_convert.h"
#include "app/profiles/gui/profile_form.h"
#include "app/profiles/gui/profile_panel.h"
#include "app/profiles/gui/profile_row.h"
#include "app/profiles/profile_json.h"
#include "tests/common/accessible.h"

namespace ovn::profiles::gui {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The one widget of type T below `root` announced as `name`.
template <class T>
T* named(QWidget* root, const QString& name) {
    // The count check is an EXPECT because this helper returns a value, and ASSERT needs a void
    // function. With two matches the test is marked failed and goes on with the first; with none
    // the caller gets nullptr, so check the result before using it where a missing widget is a
    // possible outcome.
    const std::vector<T*> found = ovn::testing::widgets_announced_as<T>(root, name);
    EXPECT_EQ(found.size(), 1u) << "widgets named " << name.toStdString();
    return found.empty() ? nullptr : found.front();
}

// The one status label below `root` described as `description`; a screen
// reader reads out what it shows, so its accessible text is its text.
QString status_read_out(QWidget* root, const QString& description) {
    const std::vector<QLabel*> found = ovn::testing::widgets_described_as<QLabel>(root, description);
    EXPECT_EQ(found.size(), 1u) << "labels described as " << description.toStdString();
    if (found.empty())
        return {};
    // Comparing the announced text with the visible text here means that each later check of the
    // returned string covers both what is seen and what is heard.
    EXPECT_EQ(ovn::testing::accessible_text(found.front()), found.front()->text());
    return found.front()->text();
}

// One message the panel wanted to show. The fake `message` callback records it instead of opening
// a box that would wait for a click.
struct Shown {
    QMessageBox::Icon icon;
    QString text;
};

// Each test gets a fresh fixture with its own data directory. Tests that need saved profiles call
// write_store() before build(), because the panel lists the stored entries as soon as it is built.
// Answers to dialogs are queued before the click that asks for them; what was asked and shown is
// read afterwards.
class ProfilePanelGui : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps two runs on one machine from sharing a directory.
        std::random_device rd;
        data_ = fs::temp_directory_path() / ("ovn_profiles_gui_" + std::to_string(rd()));
        fs::create_directories(data_);
        // The clipboard belongs to the whole process and the import window fills itself from it,
        // so text left by an earlier test would turn up in the next one.
        // ImportWithoutUsableFieldsWarnsAndChangesNothing relies on it being empty.
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        // The window and its child widgets go before the directory they work on. The error_code
        // overload keeps a failed clean-up from throwing out of TearDown.
        panel_ = nullptr;
        window_.reset();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }

    // The window with the row above the form and a status line, like the main window.
    void build() {
        // The window is the only owner held here; the label and layout are its children and die
        // with it. row_, form_ and status_ are plain pointers that are invalid once window_ is
        // reset.
        window_ = std::make_unique<QWidget>();
        auto* v = new QVBoxLayout(window_.get());
        row_ = new ProfileRow(window_.get());
        form_ = new ProfileForm(window_.get());
        status_ = new QLabel(QStringLiteral("Ready"), window_.get());
        v->addWidget(row_);
        v->addWidget(status_);
        v->addWidget(form_);
        panel_ = new ProfilePanel(row_, form_, data_, window_.get(), dialogs());
        // The label is connected after the panel is constructed, so it shows "Ready" until the
        // panel next reports a status. Tests read the status from this label.
        QObject::connect(panel_, &ProfilePanel::status_changed, status_, &QLabel::setText);
        window_->show();
    }

    // Builds the callbacks the panel uses in place of real dialogs. They capture `this`, so the
    // fixture has to outlive the panel. Each one that asks something also logs it in asked_, which
    // lets a test check the wording as well as the result.
    ProfileDialogs dialogs() {
        ProfileDialogs d;
        d.choose_directory = [this](QWidget*, const QString& title) {
            asked_.push_back(title);
            return next(folders_);
        };
        d.open_file = [this](QWidget*, const QString& title, const QString& filters) {
            asked_.push_back(title + " | " + filters);
            return next(files_);
        };
        d.save_file = [this](QWidget*, const QString& title, const QString& proposed,
                             const QString&, const QString&) {
            // The proposed file name is logged last, so a test can check it with endsWith()
            // whatever the title is.
            asked_.push_back(title + " | " + proposed);
            return next(files_);
        };
        d.message = [this](QWidget*, QMessageBox::Icon icon, const QString& text) {
            shown_.push_back({icon, text});
        };
        d.ask_yes_no_cancel = [this](QWidget*, const QString& text) {
            asked_.push_back(text);
            // front() and pop_front() need a non-empty queue, so a test must put one entry in
            // answers_ for each question it expects. Unlike the file and folder queues, an empty
            // one does not stand for a cancel.
            const auto a = answers_.front();
            answers_.pop_front();
            return a;
        };
        d.choose_duplicate_policy = [this](QWidget*) {
            asked_.push_back(QStringLiteral("policy"));
            // The policy is not used up by a restore: it stays in force until a test assigns
            // another. An empty optional stands for cancelling the restore.
            return policy_;
        };
        return d;
    }
    // Takes the next queued path. An empty queue gives a null string, which plays the part of the
    // operator cancelling the file or folder dialog, so a test cancels simply by queueing nothing.
    static QString next(std::deque<QString>& q) {
        if (q.empty())
            return {};
        QString s = q.front();
        q.pop_front();
        return s;
    }

    // Widgets are looked up by label at each call and not kept, because the labels change with the
    // bidder type: "Firm / Entity Name" becomes "Bidder Name" for an Individual.
    QLineEdit* edit(const char* label) { return named<QLineEdit>(window_.get(), label); }
    QPushButton* button(const char* name) { return named<QPushButton>(window_.get(), name); }
    QComboBox* profiles_box() { return row_->profile_combo(); }
    QLineEdit* search() { return named<QLineEdit>(window_.get(), "Saved Bidder Profile:"); }
    // Sends the keys straight to the field, so it works without an active window or focus. The
    // keys count as edits by the user, which a plain setText() would not. Use type_keys() where an
    // open popup must see the keys first.
    void type_into(QLineEdit* e, const QString& text) {
        e->clear();
        QTest::keyClicks(e, text);
    }
    // Picks an entry the way a user does. setCurrentIndex() alone never emits activated(), which
    // Qt keeps for user choices, so it is emitted by hand. The ASSERT leaves only this helper: a
    // missing entry fails the test but does not stop it.
    void choose(const QString& entry) {
        const int i = profiles_box()->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        profiles_box()->setCurrentIndex(i);
        emit profiles_box()->activated(i);
    }
    // The operator clicks elsewhere: the search list closes, the field loses the focus.
    void leave_search() {
        // The search list is a window of its own, so it is found among the top-level widgets and
        // hidden before the focus event is sent. sendEvent() delivers at once, so the result can
        // be checked right after the call and no active window is needed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->accessibleName() == QStringLiteral("Saved profiles found"))
                w->hide();
        }
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(search(), &out);
    }
    Json stored() {
        // The parse result is dereferenced unchecked, so call this only when the store exists and
        // holds valid JSON, after write_store() or a successful save.
        return *parse_json_document(read_whole_file(data_ / "bidder_profiles.json"));
    }
    void write_store(const Json& db) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before build() lets the panel read it.
        std::ofstream(data_ / "bidder_profiles.json") << dump_json(db);
    }

    fs::path data_;
    std::unique_ptr<QWidget> window_;
    ProfileRow* row_ = nullptr;
    ProfileForm* form_ = nullptr;
    QLabel* status_ = nullptr;
    ProfilePanel* panel_ = nullptr;
    // shown_ and asked_ only grow. A test with several steps clears shown_ between them, or counts
    // on from the earlier messages.
    std::vector<Shown> shown_;
    std::vector<QString> asked_;
    // Opening and saving a file both draw from files_, so queue the paths in the order in which
    // the dialogs will come.
    std::deque<QString> folders_, files_;
    std::deque<QMessageBox::StandardButton> answers_;
    std::optional<DuplicatePolicy> policy_;
};

TEST_F(ProfilePanelGui, StartsAsNewManualEntryWithTheProprietorshipLabels) {
    build();
    EXPECT_EQ(search()->text(), QStringLiteral("New / Manual Entry"));
    // With no store on disk the list still holds its one fixed entry, so elsewhere the count is
    // the number of profiles plus one.
    EXPECT_EQ(profiles_box()->count(), 1);
    EXPECT_EQ(panel_->active_profile_key(), "");
    EXPECT_NE(edit("Firm / Entity Name"), nullptr);
    EXPECT_NE(edit("Proprietor Name"), nullptr);
    EXPECT_NE(edit("Entity / Firm Full Address"), nullptr);
    EXPECT_FALSE(edit("Existing awarded LSK name(s) - comma separated")->isEnabled());
}

// A full round trip: the form is saved, the stored JSON checked, the choice dropped, the form
// spoiled, and the profile loaded again. It also pins what each step does to the active key and
// the signature choice.
TEST_F(ProfilePanelGui, SaveThenNewEntryThenLoadBringsTheProfileBack) {
    build();
    type_into(edit("Firm / Entity Name"), QStringLiteral("Shree Traders"));
    type_into(edit("PAN"), QStringLiteral("abcde1234f"));
    // Indian digit grouping with a currency prefix. "Rs. 15,00,000" has to be stored as the number
    // 1500000.0, and after loading the field shows "1500000.0".
    type_into(edit("Net Worth"), QStringLiteral("Rs. 15,00,000"));
    button("Save Bidder Profile")->click();

    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].icon, QMessageBox::Information);
    EXPECT_TRUE(shown_[0].text.startsWith(QStringLiteral(
        "Bidder profile saved and reloaded successfully. All profile fields including Entity "
        "Registration No./Date were verified. Saved Profile list is A-Z.")));
    const Json db = stored();
    ASSERT_TRUE(db.contains("PAN:ABCDE1234F"));
    const Json& rec = db["PAN:ABCDE1234F"];
    EXPECT_EQ(rec["proprietor_name"], "Shree Traders");  // a proprietorship signs as the firm
    EXPECT_EQ(rec["net_worth"], 1500000.0);
    EXPECT_EQ(panel_->active_profile_key(), "PAN:ABCDE1234F");
    // The stored title is also the text of the list entry, so it is read from the record and not
    // spelled out here; it serves below to choose the profile again.
    const QString entry = QString::fromStdString(rec["_title"].get<std::string>());
    EXPECT_EQ(search()->text(), entry);
    EXPECT_EQ(profiles_box()->count(), 2);

    // New / Manual Entry keeps the form, ends the signature choice and the key.
    QSignalSpy reset(panel_, &ProfilePanel::signature_selection_reset);
    QSignalSpy changed(panel_, &ProfilePanel::profile_changed);
    choose(QStringLiteral("New / Manual Entry"));
    // choose() raises both the index change and activated(), so a count of exactly 1 shows that
    // one choice is acted on once.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(status_->text(), QStringLiteral("New / Manual Entry"));
    EXPECT_EQ(panel_->active_profile_key(), "");
    EXPECT_EQ(edit("Firm / Entity Name")->text(), QStringLiteral("Shree Traders"));

    // Two kinds of leftover are planted: a field the saved record has, and one it left empty.
    // Loading must replace the first and blank the second, or details of one bidder would mix with
    // another's.
    type_into(edit("Firm / Entity Name"), QStringLiteral("Scribbled Over"));
    type_into(edit("Place"), QStringLiteral("Nowhere"));
    choose(entry);
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(edit("Firm / Entity Name")->text(), QStringLiteral("Shree Traders"));
    EXPECT_EQ(edit("Place")->text(), QString());
    EXPECT_EQ(edit("Net Worth")->text(), QStringLiteral("1500000.0"));
    EXPECT_EQ(status_->text(), QStringLiteral("Loaded saved bidder: ") + entry);
    EXPECT_EQ(panel_->active_profile_key(), "PAN:ABCDE1234F");
    EXPECT_EQ(panel_->get_firm()["pan"], "abcde1234f");  // kept as typed; only the key is upper case
}

TEST_F(ProfilePanelGui, RestoredRecordWithOtherConstitutionKeepsItThroughLoadAndSave) {
    // The record has neither a title nor a PAN, so it is listed under its bare key, as the status
    // check below shows. In these braces a list of pairs that each begin with a string becomes a
    // JSON object.
    write_store({{"NAME:SEVA_TRUST", {{"firm_name", "Seva Trust"}, {"constitution", "Trust"},
                                      {"net_worth", 250000.0}}}});
    build();
    ASSERT_EQ(profiles_box()->count(), 2);
    choose(profiles_box()->itemText(1));
    EXPECT_EQ(status_->text(), QStringLiteral("Loaded saved bidder: NAME:SEVA_TRUST"));
    EXPECT_EQ(named<QComboBox>(window_.get(), "Bidder Type / Constitution")->currentText(),
              QStringLiteral("Trust"));
    EXPECT_EQ(edit("Proprietor Name")->text(), QString());  // a Trust signs as Proprietorship would
    EXPECT_EQ(panel_->get_firm()["constitution"], "Trust");
    button("Save Bidder Profile")->click();
    const Json db = stored();
    // Still one record: the save went back to the same key and did not add a second profile beside
    // it.
    ASSERT_EQ(db.size(), 1u);
    EXPECT_EQ(db["NAME:SEVA_TRUST"]["constitution"], "Trust");
    EXPECT_EQ(db["NAME:SEVA_TRUST"]["net_worth"], 250000.0);
}

TEST_F(ProfilePanelGui, SaveWithoutNameOrPanWarnsAndWritesNothing) {
    build();
    // Only the signatory is filled in. A record key is built from the PAN or the firm name
    // ("PAN:..." or "NAME:..."), so a signatory's name alone gives nothing to store it under.
    type_into(edit("Proprietor Name"), QStringLiteral("Only A Person"));
    button("Save Bidder Profile")->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].icon, QMessageBox::Warning);
    EXPECT_EQ(shown_[0].text, QStringLiteral("Enter at least Bidder/Entity Name or PAN before "
                                             "saving bidder profile."));
    EXPECT_FALSE(fs::exists(data_ / "bidder_profiles.json"));
    EXPECT_EQ(panel_->active_profile_key(), "");
}

TEST_F(ProfilePanelGui, FailedStoreWriteIsReportedAndKeepsTheStore) {
    write_store({{"PAN:AAAAA1111A", {{"firm_name", "Kept"}, {"_title", "Kept"}}}});
    build();
    // Only a name is typed, which is enough to pass the check for a name or PAN, so the save gets
    // as far as the write.
    type_into(edit("Firm / Entity Name"), QStringLiteral("New One"));
    // The temporary file's place is taken, so the write cannot happen.
    fs::create_directories(data_ / "bidder_profiles.json.tmp" / "taken");
    button("Save Bidder Profile")->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown_[0].text, QStringLiteral("Bidder profile could not be saved:\nCould not write "
                                             "bidder profile database. Check folder permissions / "
                                             "disk space."));
    EXPECT_EQ(stored().size(), 1u);
    // After a failed save the panel must not claim an active profile, since none with these
    // details is on disk.
    EXPECT_EQ(panel_->active_profile_key(), "");
}

TEST_F(ProfilePanelGui, TypeToSearchNarrowsAndEnterLoadsTheOnlyMatch) {
    write_store({
        {"PAN:AAAAA1111A", {{"firm_name", "Shree Traders"}, {"place", "Bhopal"},
                            {"_title", "Shree Traders | Proprietorship | PAN: AAAAA1111A"}}},
        {"PAN:BBBBB2222B", {{"firm_name", "Om Traders"}, {"constitution", "Partnership Firm"},
                            {"_title", "Om Traders | Partnership Firm | PAN: BBBBB2222B"}}},
        {"PAN:CCCCC3333C", {{"firm_name", "Gupta Society"}, {"constitution", "Society"},
                            {"_title", "Gupta Society | Society | PAN: CCCCC3333C"}}},
    });
    build();
    // Three profiles and the fixed "New / Manual Entry".
    EXPECT_EQ(profiles_box()->count(), 4);
    // The records are stored in the order Shree, Om, Gupta, and the JSON type keeps that order.
    // Gupta at index 1, right after the fixed entry, shows that the list is sorted by title and
    // not by place in the file.
    EXPECT_EQ(profiles_box()->itemText(1), QStringLiteral("Gupta Society | Society | PAN: CCCCC3333C"));

    search()->setFocus();
    type_into(search(), QStringLiteral("traders"));
    // "traders" matches Shree Traders and Om Traders. The fixed entry is left out while a search
    // is narrowing the list, so the count is 2 and not 3.
    ASSERT_EQ(profiles_box()->count(), 2);
    EXPECT_EQ(search()->text(), QStringLiteral("traders"));  // typing is not replaced
    // Enter with two matches does nothing; leaving restores the last entry.
    QTest::keyClick(search(), Qt::Key_Return);
    EXPECT_EQ(panel_->active_profile_key(), "");
    // Leaving without a choice undoes the search: the text of the current entry and the full list
    // of four both come back.
    leave_search();
    EXPECT_EQ(search()->text(), QStringLiteral("New / Manual Entry"));
    EXPECT_EQ(profiles_box()->count(), 4);

    // A word nobody has shows the whole list.
    type_into(search(), QStringLiteral("zzz"));
    EXPECT_EQ(profiles_box()->count(), 4);

    // Both words must match, in any part of the title and in either case: "traders" fits two
    // entries, and "aaaaa1111a" leaves only Shree Traders, whose PAN is AAAAA1111A.
    type_into(search(), QStringLiteral("traders aaaaa1111a"));
    ASSERT_EQ(profiles_box()->count(), 1);
    QTest::keyClick(search(), Qt::Key_Return);
    EXPECT_EQ(panel_->active_profile_key(), "PAN:AAAAA1111A");
    EXPECT_EQ(search()->text(), QStringLiteral("Shree Traders | Proprietorship | PAN: AAAAA1111A"));
    EXPECT_EQ(edit("Place")->text(), QStringLiteral("Bhopal"));
    EXPECT_EQ(profiles_box()->count(), 4);
}

// Keys as the operator types them: through the window system, so that an
// open list receives them first as it does on a desktop.
void type_keys(QWidget* window, const QString& text) {
    // The window must have been shown, or it has no window handle. Each character goes through
    // toLatin1(), so only Latin-1 text can be typed this way.
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, mods);
}

// Finds the search list whether it is open or hidden, so callers check isVisible() themselves. It
// returns nullptr if no such window exists.
QWidget* search_list_popup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->accessibleName() == QStringLiteral("Saved profiles found"))
            return w;
    }
    return nullptr;
}

// Two entries share the word "Traders" and the third does not, so a search can end in several
// matches or in one. Only Shree Traders has a place and a mobile number, which the tests use to
// notice an unwanted reload.
const Json TWO_TRADERS = {
    {"PAN:AAAAA1111A", {{"firm_name", "Shree Traders"}, {"place", "Bhopal"},
                        {"mobile", "9425011111"},
                        {"_title", "Shree Traders | Proprietorship | PAN: AAAAA1111A"}}},
    {"PAN:BBBBB2222B", {{"firm_name", "Om Traders"}, {"constitution", "Partnership Firm"},
                        {"_title", "Om Traders | Partnership Firm | PAN: BBBBB2222B"}}},
    {"PAN:CCCCC3333C", {{"firm_name", "Gupta Society"}, {"constitution", "Society"},
                        {"_title", "Gupta Society | Society | PAN: CCCCC3333C"}}},
};

TEST_F(ProfilePanelGui, LeavingTheSearchBoxKeepsTheTypedDetailsAndTheSignatureChoice) {
    write_store(TWO_TRADERS);
    build();
    // Keys sent through the window go to its focus widget, so the window has to be active before
    // any clicking or typing starts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QSignalSpy resets(panel_, &ProfilePanel::signature_selection_reset);
    QTest::mouseClick(search(), Qt::LeftButton);
    // Selecting the text makes the first key replace the shown entry; otherwise the search would
    // be for the old title with "shree" typed into it.
    search()->selectAll();
    type_keys(window_.get(), QStringLiteral("shree"));
    press(window_.get(), Qt::Key_Return);
    ASSERT_EQ(panel_->active_profile_key(), "PAN:AAAAA1111A");
    ASSERT_EQ(resets.count(), 1);
    const QString loaded = status_->text();

    // The operator leaves the box, corrects details, then passes through the
    // box again twice, by Tab and by a click elsewhere.
    for (int pass = 0; pass < 3; ++pass) {
        // The passes type 9425022220, 9425022221 and 9425022222 as the mobile number. If leaving
        // or entering the search box loaded the profile again, Mobile would fall back to the
        // stored 9425011111 and Place to Bhopal, and the checks in and after the loop would see
        // it.
        press(window_.get(), Qt::Key_Tab);
        EXPECT_FALSE(search()->hasFocus()) << pass;
        QTest::mouseClick(edit("Mobile"), Qt::LeftButton);
        edit("Mobile")->selectAll();
        type_keys(window_.get(), QStringLiteral("942502222%1").arg(pass));
        QTest::mouseClick(edit("Place"), Qt::LeftButton);
        edit("Place")->selectAll();
        type_keys(window_.get(), QStringLiteral("Sehore"));
        QTest::mouseClick(search(), Qt::LeftButton);
        ASSERT_TRUE(search()->hasFocus()) << pass;
        EXPECT_EQ(edit("Mobile")->text(), QStringLiteral("942502222%1").arg(pass));
    }
    // The last pass ends with the focus in the search box, so this click is one more way out of it
    // before the final checks.
    QTest::mouseClick(edit("Place"), Qt::LeftButton);
    EXPECT_EQ(edit("Mobile")->text(), QStringLiteral("9425022222"));
    EXPECT_EQ(edit("Place")->text(), QStringLiteral("Sehore"));
    EXPECT_EQ(search()->text(), QStringLiteral("Shree Traders | Proprietorship | PAN: AAAAA1111A"));
    EXPECT_EQ(resets.count(), 1);  // the signature chosen stays chosen
    EXPECT_EQ(status_->text(), loaded);
    EXPECT_EQ(panel_->active_profile_key(), "PAN:AAAAA1111A");
}

TEST_F(ProfilePanelGui, EveryKeySearchesAgainWhileTheListIsOpen) {
    write_store(TWO_TRADERS);
    build();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::mouseClick(search(), Qt::LeftButton);
    search()->selectAll();
    // Each key narrows the open list again, down to the one Om Traders.
    const char* const keys[] = {"t", "r", "a", "d", " ", "o", "m"};
    // Built up beside the field to show that no key is lost or replaced while the list is open.
    QString typed;
    for (const char* key : keys) {
        type_keys(window_.get(), QString::fromLatin1(key));
        typed += QString::fromLatin1(key);
        EXPECT_EQ(search()->text(), typed);
        // The expected list comes from the same filter run over all entries, so the loop proves
        // that each key triggers a new search, not that the filter is right. The literal result
        // after the loop covers that: "trad" fits both Traders, and "trad om" only Om Traders.
        const std::vector<std::string> want =
            filter_profile_entries(panel_->choices().entries, typed.toStdString());
        EXPECT_EQ(panel_->shown_entries(), want) << typed.toStdString();
        QWidget* list = search_list_popup();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible()) << typed.toStdString();
    }
    EXPECT_EQ(panel_->shown_entries(),
              (std::vector<std::string>{"Om Traders | Partnership Firm | PAN: BBBBB2222B"}));
    // Two steps back from "trad om" leave "trad ", so the list has to widen again as well as
    // narrow.
    press(window_.get(), Qt::Key_Backspace);
    press(window_.get(), Qt::Key_Backspace);
    EXPECT_EQ(panel_->shown_entries().size(), 2u);  // "trad " again: both Traders
    press(window_.get(), Qt::Key_Return);
    EXPECT_EQ(panel_->active_profile_key(), "");  // two matches: Enter does nothing
}

TEST_F(ProfilePanelGui, ListsShowWholeEntries) {
    write_store({
        {"PAN:AAAAA1111A", {{"firm_name", "Shree Ganesh Computer Education and Training Traders"},
                            {"_title", "Shree Ganesh Computer Education and Training Traders | "
                                       "Proprietorship | PAN: AAAAA1111A"}}},
        {"PAN:AAAAA1111A-2", {{"firm_name", "Shree Ganesh Computer Education and Training Traders"},
                              {"_title", "Shree Ganesh Computer Education and Training Traders | "
                                         "Proprietorship | PAN: AAAAA1111A"}}},
    });
    build();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QComboBox* box = profiles_box();
    ASSERT_EQ(box->count(), 3);
    const QString longest = box->itemText(2);
    // Both records carry the same title, which would give two entries nobody could tell apart. The
    // second has its key added, " | PAN:AAAAA1111A-2", and that makes it the longest entry, used
    // below to measure both lists.
    EXPECT_TRUE(longest.endsWith(QStringLiteral(" | PAN:AAAAA1111A-2"))) << longest.toStdString();
    EXPECT_EQ(box->itemData(2, Qt::ToolTipRole).toString(), longest);

    // The drop-down's own list, opened with its arrow.
    box->showPopup();
    QWidget* list = box->view()->window();
    ASSERT_TRUE(list->isVisible());
    // The viewport is the area the text is drawn in, without the frame or a scroll bar, so this
    // compares the usable width with the width of the longest entry in the list's own font.
    EXPECT_GE(box->view()->viewport()->width(), box->view()->fontMetrics().horizontalAdvance(longest));
    box->hidePopup();

    // The search list.
    QTest::mouseClick(search(), Qt::LeftButton);
    search()->selectAll();
    type_keys(window_.get(), QStringLiteral("ganesh"));
    QWidget* found = search_list_popup();
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(found->isVisible());
    EXPECT_GE(found->width(), found->fontMetrics().horizontalAdvance(longest));
}

TEST_F(ProfilePanelGui, TabLeavesTheRegistrationBox) {
    build();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QPlainTextEdit* box = form_->entity_text();
    // A text area receives mouse events on its viewport, so a click on the box itself would not
    // place the focus as a user's click does.
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), box);
    type_keys(window_.get(), QStringLiteral("UDYAM"));
    press(window_.get(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), box);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("UDYAM"));  // no tab character typed
    // Qt reports Shift+Tab as the Backtab key with Shift held. It has to lead straight back to the
    // box, so the box is neither a trap nor skipped on the way back.
    press(window_.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), box);
}

TEST_F(ProfilePanelGui, IndividualLocksTheSignatoryGstinAndRegistrationBox) {
    build();
    // Filled before the type is changed, so that the switch to Individual has a signatory to
    // clear.
    type_into(edit("Proprietor Name"), QStringLiteral("Ravi"));
    type_into(edit("GSTIN (if applicable)"), QStringLiteral("23ABCDE1234F1Z5"));
    auto* type = named<QComboBox>(window_.get(), "Bidder Type / Constitution");
    type->setCurrentText(QStringLiteral("Individual"));

    // The same signatory field under its new label. Looking it up by that name also proves that
    // the announced name follows the bidder type.
    QLineEdit* signatory = edit("Not used for Individual");
    ASSERT_NE(signatory, nullptr);
    EXPECT_FALSE(signatory->isEnabled());
    EXPECT_TRUE(signatory->text().isEmpty());
    EXPECT_FALSE(edit("GSTIN (if applicable)")->isEnabled());
    EXPECT_NE(edit("Bidder Name"), nullptr);
    EXPECT_NE(edit("Complete Residential / Correspondence Address"), nullptr);
    QPlainTextEdit* box = form_->entity_text();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("NA"));
    EXPECT_TRUE(box->isReadOnly());

    type->setCurrentText(QStringLiteral("Partnership Firm"));
    EXPECT_TRUE(edit("Partner / Authorized Signatory")->isEnabled());
    EXPECT_TRUE(edit("GSTIN (if applicable)")->isEnabled());
    // The "NA" was put in by the Individual type, so leaving that type has to take it out again;
    // otherwise it would stay as if it were registration details.
    EXPECT_TRUE(box->toPlainText().isEmpty());
    EXPECT_FALSE(box->isReadOnly());
}

TEST_F(ProfilePanelGui, SlaNamesOnlyForYes) {
    build();
    auto* yesno = named<QComboBox>(window_.get(), "Already signed SLA in this district?");
    QLineEdit* names = edit("Existing awarded LSK name(s) - comma separated");
    yesno->setCurrentText(QStringLiteral("Yes"));
    EXPECT_TRUE(names->isEnabled());
    type_into(names, QStringLiteral("A, B"));
    EXPECT_EQ(panel_->sla_yesno(), "Yes");
    EXPECT_EQ(panel_->sla_names(), "A, B");
    yesno->setCurrentText(QStringLiteral("No"));
    EXPECT_FALSE(names->isEnabled());
    // Names were typed while the answer was Yes. After No the panel reports none, so they cannot
    // reach a document that says no SLA was signed.
    EXPECT_EQ(panel_->sla_names(), "");
}

TEST_F(ProfilePanelGui, ImportFillsOnlyTheFieldsTheTextCarries) {
    build();
    type_into(edit("Firm / Entity Name"), QStringLiteral("Kept Name"));
    type_into(edit("Place"), QStringLiteral("Kept Place"));
    QApplication::clipboard()->setText(QStringLiteral(
        "PAN: abcde1234f\nMob: 9876543210\nMPT PW: Secret@1\nUDIN: 1234\nRs. 15,00,000\n"));

    // The click returns with the window still open, so the window is modal but does not block.
    // That is why the test can fetch it on the next line without a timer.
    button("Import Bidder Details")->click();
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Import Bidder Details - Orvane By OVN"));
    auto* text = named<QPlainTextEdit>(dlg, "Bidder text");
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("abcde1234f")));  // from the clipboard

    // Of the five lines three fill a field: PAN, mobile number and net worth. The password line
    // and the UDIN are only counted or named in the message, never filled in.
    named<QPushButton>(dlg, "Parse & Fill")->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text,
              QStringLiteral("3 bidder/profile field(s) filled from the supplied text.\n\n"
                             "Ignored and NOT saved for safety: 1 credential line(s), UDIN.\n\n"
                             "Please review the filled fields once before saving the profile."));
    EXPECT_EQ(status_->text(),
              QStringLiteral("Text import completed - review fields before Save / Generate."));
    // Import turns the PAN into upper case, while a PAN typed into the form stays as typed. The
    // amount is also written differently: two decimals here, "1500000.0" after loading a saved
    // profile.
    EXPECT_EQ(edit("PAN")->text(), QStringLiteral("ABCDE1234F"));
    EXPECT_EQ(edit("Mobile")->text(), QStringLiteral("9876543210"));
    EXPECT_EQ(edit("Net Worth")->text(), QStringLiteral("1500000.00"));
    EXPECT_EQ(edit("Firm / Entity Name")->text(), QStringLiteral("Kept Name"));
    EXPECT_EQ(edit("Place")->text(), QStringLiteral("Kept Place"));
    // Lets the event loop run once, so that the closing of the window is finished before the check
    // that no modal window is left.
    QTest::qWait(1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(fs::exists(data_ / "bidder_profiles.json"));  // nothing saved
}

TEST_F(ProfilePanelGui, ImportWithoutUsableFieldsWarnsAndChangesNothing) {
    build();
    // A snapshot of the whole form, so the comparison at the end catches a change in any field it
    // returns and not just in a few chosen ones.
    const auto before = panel_->get_firm();
    button("Import Bidder Details")->click();
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto* text = named<QPlainTextEdit>(dlg, "Bidder text");
    EXPECT_TRUE(text->toPlainText().isEmpty());
    named<QPushButton>(dlg, "Parse & Fill")->click();
    // The second attempt has text but nothing the import can use, which must give a different
    // message from the empty box.
    text->setPlainText(QStringLiteral("BIDDER TYPE: Individual\nMPT ID: someone\n"));
    named<QPushButton>(dlg, "Parse & Fill")->click();
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].text, QStringLiteral("Paste text or load a .txt file first."));
    EXPECT_EQ(shown_[1].text,
              QStringLiteral("No bidder profile fields could be detected from this text."));
    EXPECT_EQ(QApplication::activeModalWidget(), dlg);  // the window stays
    EXPECT_EQ(panel_->get_firm(), before);
    named<QPushButton>(dlg, "Cancel")->click();
}

TEST_F(ProfilePanelGui, ImportLoadsATextFileAndPastesTheClipboard) {
    build();
    const fs::path note = data_ / "note.txt";
    // Three things a real text file may bring: a UTF-8 byte order mark, CRLF line ends and a byte
    // that is not valid UTF-8. The mark must vanish, so the text starts with "PAN", and the bad
    // byte must become U+FFFD and not make the load fail. Binary mode writes the bytes unchanged
    // on every platform.
    std::ofstream(note, std::ios::binary) << "\xEF\xBB\xBFPAN: ABCDE1234F\r\nBad \xFF byte\r\n";
    button("Import Bidder Details")->click();
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    files_.push_back(ovn::gui::path_to_qstring(note));
    named<QPushButton>(dlg, "Load .TXT File")->click();
    auto* text = named<QPlainTextEdit>(dlg, "Bidder text");
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("PAN: ABCDE1234F")));
    EXPECT_TRUE(text->toPlainText().contains(QChar(0xFFFD)));
    EXPECT_EQ(status_read_out(dlg, "Import status"),
              QStringLiteral("Text file loaded. Click Parse & Fill."));

    files_.push_back(ovn::gui::path_to_qstring(data_ / "missing.txt"));
    named<QPushButton>(dlg, "Load .TXT File")->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.startsWith(QStringLiteral("Could not read text file:\n")));

    // SetUp() cleared the clipboard, so the first paste has nothing to take and gives a message.
    // The second paste must replace the text loaded from the file, not add to it.
    named<QPushButton>(dlg, "Paste Clipboard")->click();
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1].text, QStringLiteral("Clipboard does not contain text."));
    QApplication::clipboard()->setText(QStringLiteral("PAN: ZZZZZ9999Z"));
    named<QPushButton>(dlg, "Paste Clipboard")->click();
    EXPECT_EQ(text->toPlainText(), QStringLiteral("PAN: ZZZZZ9999Z"));
    named<QPushButton>(dlg, "Cancel")->click();
    // Only "Parse & Fill" touches the form; text loaded or pasted into the window is dropped on
    // Cancel.
    EXPECT_EQ(edit("PAN")->text(), QString());
}

TEST_F(ProfilePanelGui, ExportShowsTheTextCopiesAndSavesIt) {
    build();
    button("Export Bidder Details")->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text,
              QStringLiteral("Fill or load a bidder profile first, then export it."));

    type_into(edit("Firm / Entity Name"), QStringLiteral("Shree Traders"));
    type_into(edit("PAN"), QStringLiteral("ABCDE1234F"));
    button("Export Bidder Details")->click();
    QDialog* dlg = nullptr;
    // This window is not modal, so activeModalWidget() would not return it. It is found by its
    // title among the visible top-level windows.
    for (auto* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Export Bidder Details - Orvane By OVN"))
            dlg = qobject_cast<QDialog*>(w);
    }
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isModal());
    auto* text = named<QPlainTextEdit>(dlg, "Bidder profile text");
    // The box shows the text without its final newline, which is added back for the comparison.
    // The file saved below must have the newline, as it is compared with the full text.
    EXPECT_EQ(text->toPlainText() + "\n",
              QString::fromStdString(bidder_profile_to_text(panel_->get_firm())));
    named<QPushButton>(dlg, "Copy to Clipboard")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), text->toPlainText());
    EXPECT_EQ(status_read_out(dlg, "Export status"), QStringLiteral("Copied to clipboard."));

    const fs::path out = data_ / "out.txt";
    files_.push_back(ovn::gui::path_to_qstring(out));
    named<QPushButton>(dlg, "Save as .TXT File")->click();
    // The last thing asked is the save dialog, logged as title and proposed name, so its end is
    // the name the panel proposed.
    EXPECT_TRUE(asked_.back().endsWith(
        QString::fromStdString(export_file_name(panel_->get_firm()))));
    EXPECT_EQ(read_whole_file(out), bidder_profile_to_text(panel_->get_firm()));
    EXPECT_EQ(status_read_out(dlg, "Export status"), QStringLiteral("Saved: out.txt"));
    named<QPushButton>(dlg, "Close")->click();
}

// One store goes through all steps in turn, so the order matters: each step starts from the
// records and the backup file the one before it left.
TEST_F(ProfilePanelGui, BackupThenRestoreWithEachDuplicatePolicy) {
    write_store({{"PAN:AAAAA1111A", {{"firm_name", "Alpha"}, {"_title", "Alpha"}}}});
    build();
    const fs::path drive = data_ / "pen drive";
    fs::create_directories(drive);
    folders_.push_back(ovn::gui::path_to_qstring(drive));
    button("Backup All Profiles")->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.startsWith(
        QStringLiteral("All bidder profiles backed up successfully.\n\n")));
    const fs::path backup = drive / "OVN_Bidder_Profiles.ovnbackup";
    ASSERT_TRUE(fs::exists(backup));

    // Cancelling the folder or the file does nothing.
    button("Backup All Profiles")->click();
    // Nothing is queued for either dialog, so both get a null path. The message count stays at 1,
    // the one from the successful backup.
    button("Restore Profiles")->click();
    EXPECT_EQ(shown_.size(), 1u);

    // A null `counts` marks the cancelled restore, where no message at all may appear. `stored` is
    // the number of records expected in the store afterwards.
    const struct {
        std::optional<DuplicatePolicy> policy;
        std::size_t stored;
        const char* counts;
    } cases[] = {
        {std::nullopt, 1, nullptr},
        {DuplicatePolicy::SkipAll, 1, "Added: 0\nReplaced: 0\nSkipped: 1"},
        {DuplicatePolicy::ReplaceAll, 1, "Added: 0\nReplaced: 1\nSkipped: 0"},
        {DuplicatePolicy::KeepAll, 2, "Added: 1\nReplaced: 0\nSkipped: 0"},
    };
    // The first three cases leave one record, so KeepAll starts from one and ends with two. Moving
    // KeepAll further up would change the counts of the cases after it.
    for (const auto& c : cases) {
        shown_.clear();
        policy_ = c.policy;
        files_.push_back(ovn::gui::path_to_qstring(backup));
        button("Restore Profiles")->click();
        EXPECT_EQ(stored().size(), c.stored);
        if (c.counts == nullptr) {
            EXPECT_TRUE(shown_.empty());
            continue;
        }
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_TRUE(shown_[0].text.startsWith(QStringLiteral("Restore completed.\n") + c.counts))
            << shown_[0].text.toStdString();
    }
    // The kept copy is listed and loads.
    EXPECT_EQ(profiles_box()->count(), 3);
    choose(QStringLiteral("Alpha (Restored Copy)"));
    EXPECT_EQ(panel_->active_profile_key(), "PAN:AAAAA1111A#2");

    // Ask one by one. The permanent backup now holds both records (each
    // restore rewrites it): Yes replaces the first, Cancel skips the copy.
    shown_.clear();
    policy_ = DuplicatePolicy::Ask;
    // One answer for each of the two duplicates, in the order they are asked. Cancel here skips a
    // single record and the restore still completes, unlike cancelling the policy window, which
    // stops it before anything is counted.
    answers_ = {QMessageBox::Yes, QMessageBox::Cancel};
    files_.push_back(ovn::gui::path_to_qstring(backup));
    button("Restore Profiles")->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.startsWith(QStringLiteral("Restore completed.\nAdded: 0\nReplaced: 1\nSkipped: 1")))
        << shown_[0].text.toStdString();
    // An empty queue proves that both questions were asked, and the last logged question must be
    // the one about the copy.
    EXPECT_TRUE(answers_.empty());
    EXPECT_TRUE(asked_.back().startsWith(
        QStringLiteral("Profile already exists:\nAlpha (Restored Copy)\n\nYes = Replace")));
    EXPECT_EQ(stored().size(), 2u);

    // Valid JSON of the wrong shape: a list where a backup must be an object. This reaches the
    // check of the content and not just the parser.
    std::ofstream(data_ / "bad.json") << "[1, 2]";
    shown_.clear();
    files_.push_back(ovn::gui::path_to_qstring(data_ / "bad.json"));
    button("Restore Profiles")->click();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].text, QStringLiteral("Profile restore failed:\nInvalid profile backup file."));
}

TEST_F(ProfilePanelGui, DuplicatePolicyWindowGivesTheChosenPolicy) {
    const struct {
        const char* button;
        std::optional<DuplicatePolicy> policy;
    } cases[] = {
        {"Replace All", DuplicatePolicy::ReplaceAll}, {"Keep Both All", DuplicatePolicy::KeepAll},
        {"Ask One-by-One", DuplicatePolicy::Ask},     {"Skip Existing", DuplicatePolicy::SkipAll},
        {"Cancel Restore", std::nullopt},
    };
    for (const auto& c : cases) {
        // choose_restore_duplicate_mode() does not return until the window is answered, so the
        // click is scheduled first and runs inside the window's own event loop. Capturing by
        // reference works because the lambda runs before this pass of the loop ends.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Restore Profiles - Duplicate Handling"));
            named<QPushButton>(dlg, c.button)->click();
        });
        EXPECT_EQ(choose_restore_duplicate_mode(nullptr), c.policy) << c.button;
    }
    // Closing the window without a button counts as cancelling the restore.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(choose_restore_duplicate_mode(nullptr), std::nullopt);

    // Enter takes the answer that loses nothing.
    QTimer::singleShot(0, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        // The key goes to the window, not to a chosen button, so this tests which button is the
        // default one.
        QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
        // Enter that chooses nothing leaves the window open: close it.
        QTimer::singleShot(200, [] {
            if (QWidget* still = QApplication::activeModalWidget())
                still->close();
        });
    });
    EXPECT_EQ(choose_restore_duplicate_mode(nullptr), DuplicatePolicy::KeepAll);
}

}  // namespace
}  // namespace ovn::profiles::gui

int main(int argc, char** argv) {
    // A platform already set in the environment wins, so the tests can also be watched on a real
    // desktop. This must come before QApplication is constructed, because that is when Qt picks
    // its platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The tests open and close windows one after another, and closing the last one must not ask
    // the application to quit, which could end an event loop that a later test is waiting in.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
