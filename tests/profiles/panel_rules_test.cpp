/*
 * Checks the rules behind the bidder profile form without any window. Form values are turned into
 * a bidder record and back, and the bidder type decides labels, enabled inputs and the content of
 * the registration box. Further tests cover the list of saved profiles with its search box, the
 * filling of the form from pasted text, and the export name. The constitution field and the
 * entity_locked flag link many of these steps: an Individual's box shows NA and is locked, and a
 * locked box is not overwritten when the type rules run again.
 */
#include "app/profiles/panel_rules.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace ovn::profiles {
namespace {

using Json = nlohmann::ordered_json;

// Starts from the initial form values and overrides only the fields listed, so each test states
// just what matters to it.
PanelValues form_with(std::initializer_list<std::pair<const char*, const char*>> fields) {
    PanelValues v = initial_panel_values();
    for (const auto& [k, value] : fields)
        v.fields[k] = value;
    return v;
}

// Shows that the values are cleaned in different ways: the name is only trimmed at its ends, while
// registration lines and the manual number also have inner runs of blanks reduced to one.
TEST(PanelRecord, FieldsTrimmedNetWorthReadAndRegistrationLinesCleaned) {
    PanelValues v = form_with({{"constitution", "Partnership Firm"},
                               {"firm_name", "  Shree  Traders "},
                               {"proprietor_name", "Ravi Kumar"},
                               {"net_worth", "Rs. 15,00,000"}});
    // Holds a blank first line, a blank middle line, outer blanks and a triple blank, so each
    // cleaning step has something to remove. Two lines remain, joined by one newline with none at
    // the end.
    v.entity_text = "\n  MSME-UDYAM-MP-12-0012345   Dt. 01/04/2021 \n\n  GSTN-23ABC \n";
    v.manual_entity_no = "  REG  77 ";
    v.manual_entity_date = "1.2.2024";
    const BidderRecord firm = firm_from_panel(v);
    EXPECT_EQ(firm["firm_name"], "Shree  Traders");  // inner white space kept
    // The "Rs." prefix and the Indian digit grouping are dropped: 15,00,000 is read as 1500000.
    EXPECT_EQ(firm["net_worth"], 1500000.0);
    EXPECT_EQ(firm["entity_regs"], "MSME-UDYAM-MP-12-0012345 Dt. 01/04/2021\nGSTN-23ABC");
    EXPECT_EQ(firm["entity_reg_manual_no"], "REG 77");
    // The date is read day first and padded: 1.2.2024 is the first of February.
    EXPECT_EQ(firm["entity_reg_manual_date"], "01/02/2024");
    EXPECT_EQ(firm["proprietor_name"], "Ravi Kumar");
    // Every field and registration key, in FIELDS order.
    std::size_t i = 0;
    for (const auto& [key, value] : firm.items()) {
        // The registration keys follow the form fields, and FIELDS must not be indexed past its
        // end when the loop reaches them.
        if (i < FIELDS.size()) {
            EXPECT_EQ(key, FIELDS[i].key);
        }
        ++i;
    }
    // The total catches a missing key as well as an additional one, which the order check alone
    // would let through.
    EXPECT_EQ(i, FIELDS.size() + REGISTRATION_KEYS.size());
}

// A proprietorship with an empty proprietor takes the trimmed firm name instead. The type is
// compared without regard to case, and the other types keep the field empty.
TEST(PanelRecord, ProprietorshipWithoutProprietorSignsUnderTheFirmName) {
    const struct {
        const char* type;
        const char* expected_proprietor;
    } cases[] = {{"Proprietorship", "Shree Traders"},
                 {"proprietorship", "Shree Traders"},
                 {"Partnership Firm", ""},
                 {"Individual", ""}};
    for (const auto& c : cases) {
        const BidderRecord firm = firm_from_panel(
            form_with({{"constitution", c.type}, {"firm_name", " Shree Traders "}}));
        EXPECT_EQ(firm["proprietor_name"], c.expected_proprietor) << c.type;
    }
}

TEST(PanelRecord, NetWorthInWordsIsZero) {
    // An amount without digits gives 0.0 and does not throw.
    EXPECT_EQ(firm_from_panel(form_with({{"net_worth", "Fifteen Lakh"}}))["net_worth"], 0.0);
}

TEST(PanelRecord, RecordWrittenIntoTheFormAndReadBack) {
    BidderRecord firm = empty_bidder_record();
    firm["constitution"] = "Partnership Firm";
    firm["firm_name"] = "Shree Traders";
    firm["proprietor_name"] = "Ravi";
    // The half rupee shows that a fraction survives the way into the form and back.
    firm["net_worth"] = 1500000.5;
    firm["entity_regs"] = "GSTN-23ABC";
    firm["entity_reg_manual_no"] = "77";
    firm["entity_reg_manual_date"] = "01/02/2024";
    firm["_title"] = "store key, not a field";
    const PanelValues v = panel_values_from_firm(firm);
    EXPECT_EQ(v.field("net_worth"), "1500000.5");
    // The box is locked for an Individual only, and this record is a partnership.
    EXPECT_FALSE(v.entity_locked);
    EXPECT_EQ(v.manual_entity_no, "77");
    BidderRecord back = firm_from_panel(v);
    // The store's own key does not pass through the form, so it has to go before the two records
    // can be compared as equal.
    firm.erase("_title");
    EXPECT_EQ(back, firm);

    // A whole or zero amount keeps its decimal point; an absent field is empty.
    firm["net_worth"] = 1500000.0;
    EXPECT_EQ(panel_values_from_firm(firm).field("net_worth"), "1500000.0");
    firm["net_worth"] = 0.0;
    EXPECT_EQ(panel_values_from_firm(firm).field("net_worth"), "0.0");
    // A record may lack a key altogether; reading it for the form gives empty text and no error.
    firm.erase("place");
    EXPECT_EQ(panel_values_from_firm(firm).field("place"), "");
}

// The record still holds a signatory, a GSTIN and a registration, but the form hides all three
// because the type is Individual. The stored content does not win over the type rule.
TEST(PanelRecord, IndividualProfileShowsNaWhateverItHolds) {
    BidderRecord firm = empty_bidder_record();
    firm["constitution"] = "Individual";
    firm["proprietor_name"] = "Somebody";
    firm["gstin"] = "23ABCDE1234F1Z5";
    firm["entity_regs"] = "MSME-123";
    const PanelValues v = panel_values_from_firm(firm);
    EXPECT_EQ(v.entity_text, "NA");
    EXPECT_TRUE(v.entity_locked);
    EXPECT_EQ(v.field("proprietor_name"), "");
    EXPECT_EQ(v.field("gstin"), "");
}

// Individual is the one type here with the signatory and GSTIN inputs disabled. Trust has no
// labels of its own and shows the same ones as Proprietorship.
TEST(PanelTypeRules, LabelsAndEnabledInputsByType) {
    const struct {
        const char* type;
        const char* firm;
        const char* proprietor;
        const char* address;
        bool enabled;
    } cases[] = {
        {"Individual", "Bidder Name", "Not used for Individual",
         "Complete Residential / Correspondence Address", false},
        {"Proprietorship", "Firm / Entity Name", "Proprietor Name", "Entity / Firm Full Address",
         true},
        {"Partnership Firm", "Firm / Entity Name", "Partner / Authorized Signatory",
         "Entity / Firm Full Address", true},
        {"Company / Corporate Body", "Company Name", "Authorized Signatory",
         "Entity / Firm Full Address", true},
        {"Society", "Society Name", "Authorized Signatory", "Entity / Firm Full Address", true},
        {"AOP", "AOP Name", "Authorized Signatory", "Entity / Firm Full Address", true},
        {"Trust", "Firm / Entity Name", "Proprietor Name", "Entity / Firm Full Address", true},
    };
    for (const auto& c : cases) {
        const TypeView t = type_view(c.type);
        EXPECT_EQ(t.firm_label, c.firm) << c.type;
        EXPECT_EQ(t.proprietor_label, c.proprietor) << c.type;
        EXPECT_EQ(t.address_label, c.address) << c.type;
        EXPECT_EQ(t.gstin_label, "GSTIN (if applicable)");
        EXPECT_EQ(t.signatory_and_gstin_enabled, c.enabled) << c.type;
    }
}

// Runs one form through several changes of type, so each step depends on the text and the lock
// that the step before left behind.
TEST(PanelTypeRules, IndividualAndBackEmptiesTheBox) {
    PanelValues v = form_with({{"constitution", "Individual"},
                               {"proprietor_name", "Ravi"},
                               {"gstin", "23ABCDE1234F1Z5"}});
    v.entity_text = "MSME-123";
    // The box is not locked yet, so its registration is replaced by NA and the lock is set.
    apply_type_rules(v);
    EXPECT_EQ(v.field("proprietor_name"), "");
    EXPECT_EQ(v.field("gstin"), "");
    EXPECT_EQ(v.entity_text, "NA");
    EXPECT_TRUE(v.entity_locked);

    // A locked box keeps its content (an import's lines).
    v.entity_text = "MSME-456";
    // Applying the rules again must not put NA over lines that were filled in while the box was
    // locked.
    apply_type_rules(v);
    EXPECT_EQ(v.entity_text, "MSME-456");

    // Text that only stands for "not applicable" is removed on leaving Individual, in short or
    // long form. Blanks and case do not matter, so " na " counts as well.
    for (const char* individual_box : {" na ", "Not Applicable - Individual Bidder"}) {
        v.fields["constitution"] = "Partnership Firm";
        v.entity_text = individual_box;
        apply_type_rules(v);
        EXPECT_EQ(v.entity_text, "") << individual_box;
        EXPECT_FALSE(v.entity_locked);
    }
    v.entity_text = "MSME-789";
    apply_type_rules(v);
    // Real registration lines remain when the rules run for a type other than Individual.
    EXPECT_EQ(v.entity_text, "MSME-789");
}

// Blanks and case are ignored, and anything but yes, an empty answer included, keeps the names
// closed.
TEST(PanelSla, NamesOpenOnlyForYes) {
    EXPECT_TRUE(sla_names_enabled(" YES "));
    EXPECT_TRUE(sla_names_enabled("yes"));
    EXPECT_FALSE(sla_names_enabled("No"));
    EXPECT_FALSE(sla_names_enabled(""));
}

// Builds a store from key and record pairs. A record is plain Json, so a test can also put in a
// bare string that is not a record.
ProfileDb store_of(std::initializer_list<std::pair<const char*, Json>> records) {
    Json o = Json::object();
    for (const auto& [k, r] : records)
        o[k] = r;
    return ProfileDb(o);
}

// Entries are sorted by firm name without regard to case, and a record with an empty name is
// placed by its title. "Same Title" occurs twice: the Alpha record comes first and keeps the bare
// title, while the zeta record gets its store key appended. A record without a title is shown as
// name and type, and the entry that is not a record is left out.
TEST(SavedProfileList, SortedByNameWithDuplicateTitlesKeptApart) {
    const ProfileDb db = store_of({
        {"PAN:ZZZZZ1111Z", {{"firm_name", "zeta Traders"}, {"_title", "Same Title"}}},
        {"NAME:X", {{"firm_name", ""}, {"_title", "Beta Only Title"}}},
        {"PAN:AAAAA1111A", {{"firm_name", "Alpha Traders"}, {"_title", "Same Title"}}},
        {"GST:1", {{"firm_name", "alpha traders"}, {"constitution", "Society"}}},
        {"BROKEN", "not a record"},
    });
    const ProfileChoices c = profile_choices(db);
    const std::vector<std::string> expected = {
        "New / Manual Entry", "Same Title", "alpha traders | Society", "Beta Only Title",
        "Same Title | PAN:ZZZZZ1111Z"};
    EXPECT_EQ(c.entries, expected);
    // The keys map leads from the shown entry back to the store key, which is why no two entries
    // may read the same.
    EXPECT_EQ(c.keys.at("Same Title"), "PAN:AAAAA1111A");
    EXPECT_EQ(c.keys.at("Same Title | PAN:ZZZZZ1111Z"), "PAN:ZZZZZ1111Z");
    EXPECT_EQ(c.keys.at("alpha traders | Society"), "GST:1");
    // The manual entry has no record behind it, so callers must not expect a store key for it.
    EXPECT_FALSE(c.keys.contains("New / Manual Entry"));
}

// GoogleTest creates a new fixture object for each test, so the list is rebuilt every time. Sorted
// by name it reads Gupta, Om, Shree after the manual entry.
class ProfileSearch : public ::testing::Test {
protected:
    ProfileChoices choices = profile_choices(store_of({
        {"PAN:AAAAA1111A", {{"firm_name", "Shree Traders"},
                            {"_title", "Shree Traders | Proprietorship | PAN: AAAAA1111A"}}},
        {"PAN:BBBBB2222B", {{"firm_name", "Om Traders"},
                            {"_title", "Om Traders | Partnership Firm | PAN: BBBBB2222B"}}},
        {"PAN:CCCCC3333C", {{"firm_name", "Gupta Society"},
                            {"_title", "Gupta Society | Society | PAN: CCCCC3333C"}}},
    }));
};

// Typed text is split into words, and an entry stays only if it contains every word, in any case.
// "traders" keeps two entries, and adding the PAN leaves one.
TEST_F(ProfileSearch, WordsNarrowTheListAndEnterLoadsTheOnlyOne) {
    const struct {
        const char* typed;
        std::vector<std::string> shown;
    } cases[] = {
        {"traders",
         {"Om Traders | Partnership Firm | PAN: BBBBB2222B",
          "Shree Traders | Proprietorship | PAN: AAAAA1111A"}},
        {"  TRADERS   aaaaa1111a ", {"Shree Traders | Proprietorship | PAN: AAAAA1111A"}},
        {"society", {"Gupta Society | Society | PAN: CCCCC3333C"}},
        {"manual", {"New / Manual Entry"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter_profile_entries(choices.entries, c.typed), c.shown) << c.typed;

    // Empty text, the manual entry itself and text that matches nothing give the full list, so the
    // user is not left with an empty one.
    for (const char* all : {"", "   ", "New / Manual Entry", "nothing-like-this"})
        EXPECT_EQ(filter_profile_entries(choices.entries, all), choices.entries) << all;

    const auto one = filter_profile_entries(choices.entries, "traders AAAAA1111A");
    // The typed text is not an entry, but just one entry is left, so Return picks it.
    EXPECT_EQ(entry_for_return("traders AAAAA1111A", one, choices),
              "Shree Traders | Proprietorship | PAN: AAAAA1111A");
    const auto two = filter_profile_entries(choices.entries, "traders");
    // With two candidates left nothing is chosen, and the caller gets no entry.
    EXPECT_EQ(entry_for_return("traders", two, choices), std::nullopt);
    // A complete entry is accepted although the list holds four; the blanks around it are ignored.
    EXPECT_EQ(entry_for_return(" New / Manual Entry ", choices.entries, choices),
              "New / Manual Entry");
    // An exact title also wins while two entries are still shown.
    EXPECT_EQ(entry_for_return("Om Traders | Partnership Firm | PAN: BBBBB2222B", two, choices),
              "Om Traders | Partnership Firm | PAN: BBBBB2222B");
}

// Half-typed search text is no selection, so the box goes back to the last applied entry. Text
// that equals an entry is kept, the manual one included.
TEST_F(ProfileSearch, LeavingTheBoxRestoresTheLastAppliedEntry) {
    const std::string last = "Gupta Society | Society | PAN: CCCCC3333C";
    EXPECT_EQ(entry_after_focus_out("traders", choices, last), last);
    EXPECT_EQ(entry_after_focus_out("New / Manual Entry", choices, last), "New / Manual Entry");
    const std::string other = "Om Traders | Partnership Firm | PAN: BBBBB2222B";
    EXPECT_EQ(entry_after_focus_out(other, choices, last), other);
}

// The result starts as a copy of the current form, and only values recognised in the text replace
// it. Name, place, type and the manual number are absent from the text and must come through
// unchanged.
TEST(ParseAndFill, FillsOnlyWhatTheTextCarries) {
    PanelValues current = form_with({{"constitution", "Partnership Firm"},
                                     {"firm_name", "Kept Name"},
                                     {"place", "Kept Place"},
                                     {"email", "old@example.org"}});
    current.manual_entity_no = "OLD-1";
    const auto result = parse_and_fill(current,
                                       "PAN: abcde1234f\n"
                                       "Email: new@example.org\n"
                                       "MPT PW: secret\n"
                                       "UDIN: 123\n"
                                       "Rs. 15,00,000\n");
    ASSERT_TRUE(std::holds_alternative<TextFill>(result));
    const TextFill& fill = std::get<TextFill>(result);
    EXPECT_EQ(fill.filled, 3);  // PAN, e-mail, net worth
    // The PAN is typed in small letters and stored in capitals.
    EXPECT_EQ(fill.values.field("pan"), "ABCDE1234F");
    EXPECT_EQ(fill.values.field("email"), "new@example.org");
    // The amount line has no label and is still taken as the net worth, written with two decimals.
    EXPECT_EQ(fill.values.field("net_worth"), "1500000.00");
    EXPECT_EQ(fill.values.field("firm_name"), "Kept Name");
    EXPECT_EQ(fill.values.field("place"), "Kept Place");
    EXPECT_EQ(fill.values.field("constitution"), "Partnership Firm");
    EXPECT_EQ(fill.values.manual_entity_no, "OLD-1");
    // The message counts the credential lines without repeating them, and names the UDIN as
    // ignored.
    EXPECT_EQ(fill.message,
              "3 bidder/profile field(s) filled from the supplied text.\n\n"
              "Ignored and NOT saved for safety: 1 credential line(s), UDIN.\n\n"
              "Please review the filled fields once before saving the profile.");
    EXPECT_EQ(fill.values.field("pan").find("secret"), std::string::npos);
}

// Each text yields nothing to fill. Blank text has its own warning, a bidder type alone does not
// count as a detected field, and ABCDE1234 is one letter short of a PAN, which has ten characters.
TEST(ParseAndFill, RefusalsLeaveTheFormAsItWas) {
    const PanelValues current = form_with({{"constitution", "Society"}});
    const struct {
        const char* text;
        std::string_view warning;
    } cases[] = {
        {"   \n\t ", MSG_PASTE_FIRST},
        {"BIDDER TYPE: Individual", MSG_NO_FIELDS_DETECTED},
        {"hello there\nnothing useful", MSG_NO_FIELDS_DETECTED},
        {"PAN: ABCDE1234\nMPT PW: x", MSG_NO_FIELDS_DETECTED},
    };
    for (const auto& c : cases) {
        const auto result = parse_and_fill(current, c.text);
        // The variant has to be checked before std::get, which throws when the other alternative
        // is held.
        ASSERT_TRUE(std::holds_alternative<TextFillRefused>(result)) << c.text;
        EXPECT_EQ(std::get<TextFillRefused>(result).warning, c.warning) << c.text;
    }
}

TEST(ParseAndFill, RegistrationLinesAloneFillTheBoxAndIndividualKeepsThemLocked) {
    PanelValues current = form_with({{"constitution", "Proprietorship"}});
    current.entity_text = "old line";
    const auto result =
        parse_and_fill(current, "Udyam UDYAM-MP-12-0012345 dated 01.04.2021\nENTITY REG NO: R-9\n");
    ASSERT_TRUE(std::holds_alternative<TextFill>(result));
    const TextFill& fill = std::get<TextFill>(result);
    // The registration box and the manual number count as one each, although no ordinary field was
    // found.
    EXPECT_EQ(fill.filled, 2);
    EXPECT_NE(fill.values.entity_text.find("UDYAM-MP-12-0012345"), std::string::npos);
    EXPECT_EQ(fill.values.manual_entity_no, "R-9");

    // The type comes from the text here, so the form turns from Proprietorship to Individual
    // during the fill. The registration line found with it must stay in the locked box and not
    // give way to NA.
    const auto individual = parse_and_fill(
        current, "BIDDER TYPE: Individual\nPAN: ABCDE1234F\nUdyam UDYAM-MP-12-0012345\n");
    ASSERT_TRUE(std::holds_alternative<TextFill>(individual));
    const PanelValues& v = std::get<TextFill>(individual).values;
    EXPECT_EQ(v.field("constitution"), "Individual");
    EXPECT_TRUE(v.entity_locked);
    EXPECT_NE(v.entity_text.find("UDYAM-MP-12-0012345"), std::string::npos);
}

TEST(ParseAndFill, IndividualHeaderNameGoesToTheFirmAndTheSignatoryIsCleared) {
    PanelValues current = form_with({{"constitution", "Individual"}});
    // Brings the form into the state an Individual normally has, with NA in a locked box, before
    // the text is parsed.
    apply_type_rules(current);
    const auto result = parse_and_fill(current, "FIRM (PERSON S/O. FATHER) 01.02.1980\n");
    ASSERT_TRUE(std::holds_alternative<TextFill>(result));
    const PanelValues& v = std::get<TextFill>(result).values;
    // The header names a firm and a person. An Individual has no separate firm, so the person
    // becomes the firm name and the signatory is left empty.
    EXPECT_EQ(v.field("firm_name"), "PERSON");
    EXPECT_EQ(v.field("proprietor_name"), "");
    EXPECT_EQ(v.field("father_name"), "FATHER");
    EXPECT_EQ(v.field("dob"), "01/02/1980");
    // The text has no registration line, so the NA from before the fill remains.
    EXPECT_EQ(v.entity_text, "NA");
}

TEST(ExportText, ProposedFileNameAndClipboardTest) {
    BidderRecord firm = empty_bidder_record();
    firm["firm_name"] = "Shree Traders & Sons / Bhopal";
    firm["pan"] = "ABCDE1234F";
    const std::string name = export_file_name(firm);
    EXPECT_TRUE(name.ends_with(".txt"));
    // The limit includes the four characters of ".txt", which leaves at most 50 for the rest of
    // the name.
    EXPECT_LE(name.size(), 54u);
    // Blanks, the ampersand and the slash of the firm name must not reach the file name.
    EXPECT_EQ(name.find_first_of(" &/|:"), std::string::npos) << name;
    EXPECT_TRUE(name.starts_with("Shree_Traders")) << name;

    // Two lines are enough whatever they say. A single line needs something recognisable, such as
    // a PAN in small letters.
    EXPECT_TRUE(clipboard_looks_like_bidder_text("a\nb"));
    EXPECT_TRUE(clipboard_looks_like_bidder_text("pan: abcde1234f"));
    EXPECT_FALSE(clipboard_looks_like_bidder_text("just one line"));
}

// Labels depend on both key and type. An unknown type falls back to the general firm label, and an
// unknown key is returned as it is, so a message can still name it.
TEST(PanelRules, MissingFieldsAreNamedAsTheFormLabelsThem) {
    const struct {
        const char* key;
        const char* type;
        const char* label;
    } cases[] = {
        {"firm_name", "Proprietorship", "Firm / Entity Name"},
        {"firm_name", "Individual", "Bidder Name"},
        {"firm_name", "Society", "Society Name"},
        {"firm_name", "no such type", "Firm / Entity Name"},
        {"proprietor_name", "Partnership Firm", "Partner / Authorized Signatory"},
        {"address", "Individual", "Complete Residential / Correspondence Address"},
        {"net_worth", "AOP", "Net Worth"},
        {"email", "Proprietorship", "E-mail"},
        {"not_a_field", "Proprietorship", "not_a_field"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(field_label_for_type(c.key, c.type), c.label) << c.key << " / " << c.type;

    // Starts from an empty object, so all but two keys are absent, and absent keys have to be
    // reported as missing.
    BidderRecord firm = BidderRecord::object();
    firm["constitution"] = "Company / Corporate Body";
    firm["pan"] = "ABCDE1234F";
    const std::vector<std::string> keys = missing_profile_fields(firm);
    const std::vector<std::string> labels = missing_profile_field_labels(firm);
    // The two lists run in parallel, and the loop below indexes both with one counter. A fatal
    // check here stops the test before it could read past the end.
    ASSERT_EQ(labels.size(), keys.size());
    // Calling front() on an empty vector is undefined, so this check is fatal too.
    ASSERT_FALSE(labels.empty());
    // The firm name leads the list, worded for the type stored in the record itself.
    EXPECT_EQ(labels.front(), "Company Name");
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(labels[i], field_label_for_type(keys[i], "Company / Corporate Body"));
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "PAN"), 0);
}

}  // namespace
}  // namespace ovn::profiles
