/*
 * Checks the export of the live tender list as CSV text, as a laid-out PDF and as files on disk.
 * CSV results are compared byte for byte, while PDFs are built in memory and read back page by
 * page as text, so what is checked is what a reader of the PDF would find. The layout tests pin
 * the row count, column widths and cell cutting that the PDF tests then rely on. Records and
 * export moment are fixed, which makes dates and times left predictable. Tests that write files
 * work in a folder of their own.
 */
#include "app/live/live_export.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "app/common/atomic_file.h"
#include "app/common/text.h"
#include "app/common/utf8.h"
#include "app/pdf/document.h"

namespace ovn::live {
namespace {

namespace fs = std::filesystem;

// The approximate width measure of the page overlays, written out as the
// factor table says: the table never counts a character as narrower.
double approx_text_width(std::string_view text, double size) {
    double total = 0;
    for (char32_t c : ovn::utf8_to_u32(text)) {
        double f = 0.52;
        // The order of these branches matters. "1" is in the narrow set and gets 0.28 before the
        // digit rule could give it 0.62, and M and W get 0.86 before the capital rule is reached.
        if (std::u32string_view(U" ilI1.,:;()[]'").find(c) != std::u32string_view::npos) {
            f = 0.28;
        } else if (std::u32string_view(U"MW@#%&").find(c) != std::u32string_view::npos) {
            f = 0.86;
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            f = 0.62;
        }
        total += f * size;
    }
    return total;
}

// From 10 January 15:45 to the closing time in tender(), 20 January 17:00, is 10 days, 1 hour and
// 15 minutes. The PDF shows whole hours, hence the "10d 1h left" the tests look for.
const LocalTime EXPORT_MOMENT = to_local_time(PortalDateTime{2026, 1, 10, 15, 45});

// A valid record whose texts differ by `n`, so a row can be recognised on a page: tender(30) is in
// BHOPAL with the ID 2025_DC_480030_1. Tests overwrite single fields to make their special cases.
LiveTenderRecord tender(int n) {
    LiveTenderRecord r;
    r.district = n % 2 ? "RAJGARH" : "BHOPAL";
    r.lsk = "CENTRE " + std::to_string(n);
    r.ref_no = "DEGS/LSK/2025/" + std::to_string(n);
    r.tender_id = "2025_DC_4800" + std::to_string(n) + "_1";
    r.publish_date = "01-Jan-2026 10:00 AM";
    r.closing_date = "20-Jan-2026 05:00 PM";
    r.title = "Lok Seva Kendra Centre " + std::to_string(n);
    r.organisation = "District Collectorate";
    return r;
}

LivePdfInfo info() {
    return {EXPORT_MOMENT, "Orvane By OVN", "orvane.example.org"};
}

// One string for each page, so the size of the result is also the page count.
std::vector<std::string> page_texts(const std::string& pdf_bytes) {
    const auto doc = pdf::Document::open_memory(pdf_bytes);
    std::vector<std::string> out;
    for (int p = 0; p < doc.page_count(); ++p)
        out.push_back(doc.page_text(p));
    return out;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Gives each test an empty folder, named by process and test so that tests running at the same
// time do not share one.
class LiveExport : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("ovn_live_export_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier process with the same number would otherwise be taken for this
        // test's output.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // A test may end while its folder is read-only, and then the files in it could not be
        // removed. Errors go to `ec` so that cleaning up does not throw.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST(LiveCsv, FieldsAreQuotedAndFormulasNeutralised) {
    struct Case {
        const char* value;
        const char* field;
    };
    // Two rules meet here. A comma, quote, line feed or carriage return puts the field in quotes,
    // with inner quotes doubled; a leading =, +, -, @, tab or carriage return gets an apostrophe
    // in front. The apostrophe comes inside the quotes, as the "\r=1" case shows, and a tab alone
    // asks for no quotes.
    const Case cases[] = {
        {"DEGS/RJG/LSK/2025/118", "DEGS/RJG/LSK/2025/118"},
        {"", ""},
        {"NIT 12, dated 01-01-2026", "\"NIT 12, dated 01-01-2026\""},
        {"the \"new\" centre", "\"the \"\"new\"\" centre\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"R\u00E9gie", "R\u00E9gie"},
        // A cell a spreadsheet would evaluate is kept as text.
        {"=HYPERLINK(\"http://x\",\"Open\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"Open\"\")\""},
        {"=1+2", "'=1+2"},
        {"+91 00000", "'+91 00000"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        // Only the first character counts.
        {"DEGS/2025-26/=1", "DEGS/2025-26/=1"},
        {" =1", " =1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv_field(c.value), c.field) << c.value;
    }
}

TEST(LiveCsv, WholeFileInListOrder) {
    std::vector<LiveTenderRecord> records = {tender(2), tender(1)};
    // The second record is listed before the first, so sorting by centre or ID would show up in
    // the comparison.
    records[0].ref_no = "NIT/12, DEGS/BPL/2025 [corrigendum 1]";
    records[1].lsk = "VERIFY";
    records[1].ref_no = "DEGS/RJG/LSK/2025/118";
    records[1].publish_date.clear();
    records[1].district = "=cmd|' /C calc'!A0";
    const std::string csv = live_tenders_csv(records);
    // The byte order mark is a literal of its own because the D of "District" is a hex digit and
    // would be read as part of the \xBF escape. Lines end in CR LF, the last one too. The empty
    // publish date leaves two commas side by side, and a centre named VERIFY is shown with its
    // reference.
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "District,LSK Name,Ref. No.,Tender ID,Publish Date,Closing Date\r\n"
              "BHOPAL,CENTRE 2,\"NIT/12, DEGS/BPL/2025 [corrigendum 1]\",2025_DC_48002_1,"
              "01-Jan-2026 10:00 AM,20-Jan-2026 05:00 PM\r\n"
              "'=cmd|' /C calc'!A0,VERIFY (Ref DEGS/RJG/LSK/2025/118),DEGS/RJG/LSK/2025/118,"
              "2025_DC_48001_1,,20-Jan-2026 05:00 PM\r\n");
    // Without records the file still has the byte order mark and the heading line.
    EXPECT_EQ(live_tenders_csv({}),
              "\xEF\xBB\xBF"
              "District,LSK Name,Ref. No.,Tender ID,Publish Date,Closing Date\r\n");
}

TEST_F(LiveExport, CsvFileIsWrittenWholeOrNotAtAll) {
    const fs::path path = dir_ / "Live_LSK_Tenders_10-01-2026.csv";
    write_live_tenders_csv({tender(1)}, path);
    EXPECT_EQ(read_whole_file(path), live_tenders_csv({tender(1)}));
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    // The parent folder is not created on the way; its absence is an error.
    EXPECT_THROW(write_live_tenders_csv({tender(1)}, dir_ / "missing" / "x.csv"),
                 std::system_error);
    // Root may write regardless of permission bits, so the read-only case would not throw there.
    if (::geteuid() != 0) {
        // Without write permission on the folder no file can be created or renamed in it, though
        // the existing CSV itself stays writable. Overwriting that file in place would therefore
        // succeed and miss the expected exception. The attempt uses tender(2), so changed contents
        // would be noticed.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(write_live_tenders_csv({tender(2)}, path), std::system_error);
        fs::permissions(dir_, fs::perms::owner_all);
        // The earlier file is untouched.
        EXPECT_EQ(read_whole_file(path), live_tenders_csv({tender(1)}));
    }
}

TEST(LiveExportName, ProposedFileNames) {
    // The extension is passed with its dot, and the date is the export day as day-month-year.
    EXPECT_EQ(live_export_file_name(".csv", EXPORT_MOMENT), "Live_LSK_Tenders_10-01-2026.csv");
    EXPECT_EQ(live_export_file_name(".pdf", EXPORT_MOMENT), "Live_LSK_Tenders_10-01-2026.pdf");
}

TEST(LivePdfLayout, PagesAndColumns) {
    EXPECT_EQ(live_pdf_rows_per_page(), 29);
    struct Case {
        std::size_t rows;
        int pages;
    };
    // Rows divided by 29, rounded up, but at least one page: 58 rows fill two pages exactly, 59
    // need a third, and 1000 / 29 = 34.5 gives 35.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{29, 1}, Case{30, 2}, Case{58, 2}, Case{59, 3},
                         Case{1000, 35}}) {
        EXPECT_EQ(live_pdf_page_count(c.rows), c.pages) << c.rows;
    }

    const auto cols = live_pdf_columns();
    const std::vector<std::string> labels = {"District",          "LSK Name",     "Ref. No.",
                                             "Tender ID",         "Publish Date", "Closing Date",
                                             "Status / Time Left"};
    // The date columns hold a whole date-time; the laid-down widths (92, 150,
    // 168, 118, 82, 90, 150) then add up to more than the 785.89 points
    // between the margins, and the three widest are brought to one width.
    LivePdfMeasure measure;
    // The 6 points are the room a cell keeps free beside its text; the cutting test below
    // subtracts the same 6.
    const double date = measure.width("00-May-0000 00:00 PM", 7.6) + 6;
    EXPECT_GT(date, 90);
    // What District, Tender ID and the two date columns leave is shared equally by LSK Name, Ref.
    // No. and Status. As a date column is over 90 points, each share is below (785.89 - 390) / 3 =
    // 131.96.
    const double fitted = (785.89 - (92 + 118 + 2 * date)) / 3;
    EXPECT_LT(fitted, 150);
    const std::vector<double> widths = {92, fitted, fitted, 118, date, date, fitted};
    // Each column must start where the one before it ends, from the left margin of 28 points on.
    // The sum must then reach the right margin of the 841.89 point wide page, so neither a gap nor
    // an overrun can pass.
    double x = 28;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        EXPECT_EQ(cols[k].label, labels[k]);
        EXPECT_NEAR(cols[k].x, x, 1e-9);
        EXPECT_NEAR(cols[k].width, widths[k], 1e-9);
        x += cols[k].width;
    }
    EXPECT_NEAR(x, 841.89 - 28, 1e-9);
}

TEST(LivePdfLayout, DateTimesAreNeverCut) {
    const auto cols = live_pdf_columns();
    // Covers month names and plain numbers, with and without AM or PM. Getting the same text back
    // means that no dots were added in either date column.
    for (const char* date : {"28-May-2026 08:58 PM", "30-Dec-2025 12:00 AM", "08/01/2026 18:00",
                             "10-01-2026 05:30 PM"}) {
        EXPECT_EQ(live_pdf_cell_text(date, cols[4].width), date);
        EXPECT_EQ(live_pdf_cell_text(date, cols[5].width), date);
    }
}

TEST(LivePdfLayout, TextIsMeasuredByTheWiderOfEstimateAndFont) {
    LivePdfMeasure measure;
    // Per character the larger of the estimate and Helvetica's advance, in em.
    struct Case {
        const char* text;
        double em;
    };
    const Case cases[] = {
        {"W", 0.944},          // Helvetica's W is wider than the estimate's 0.86
        {"1", 0.556},          // the estimate's 0.28 is too narrow for a digit one
        {"i", 0.28},           // the estimate's 0.28 is wider than the font's 0.222
        {"0000", 4 * 0.62},    // the estimate's digits are wider than the font's 0.556
        {"\u0916", 0.556},     // drawn as "?"
        // N A R M A D A P U R A M
        {"NARMADAPURAM", 0.722 + 0.667 + 0.722 + 0.86 + 0.667 + 0.722 + 0.667 + 0.667 + 0.722 +
                             0.722 + 0.667 + 0.86},
    };
    for (const auto& c : cases) {
        // At size 10 the expected width is ten times the em sum. NARMADAPURAM comes to 8.665 em,
        // so 86.65 points, where the estimate alone would give 79.2; only its two Ms take the
        // estimate's value.
        const double w = measure.width(c.text, 10);
        EXPECT_GE(w + 1e-6, approx_text_width(c.text, 10)) << c.text;
        EXPECT_NEAR(w, c.em * 10, 0.02) << c.text;
    }
}

TEST(LivePdfLayout, CellTextsAreCutToTheirColumn) {
    LivePdfMeasure measure;
    const auto cols = live_pdf_columns();
    struct Case {
        const char* name;
        std::string value;
        std::size_t column;
    };
    const std::vector<Case> cases = {
        {"long reference",
         "DEGS/RAJGARH/LSK/KHILCHIPUR/OPERATOR-SELECTION/2025-26/118/REV-2", 2},
        {"wide capitals", std::string(40, 'W'), 0},
        {"long upper-case centre", "SHRI MAHAKALESHWAR NAGAR KENDRA MANDAL WARD", 1},
        {"multi-byte characters",
         "\u0932\u094B\u0915 \u0938\u0947\u0935\u093E \u0915\u0947\u0902\u0926\u094D\u0930 "
         "\u0916\u093F\u0932\u091A\u0940\u092A\u0941\u0930 \u091C\u093F\u0932\u093E",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double width = cols[c.column].width;
        const std::string cut = live_pdf_cell_text(c.value, width);
        // Has to hold before going on, since the next step takes the last three bytes off as the
        // dots.
        ASSERT_TRUE(cut.ends_with("..."));
        const std::string kept = cut.substr(0, cut.size() - 3);
        EXPECT_TRUE(c.value.starts_with(kept));
        // It fits, by the font and by the estimate, and one character more would not.
        EXPECT_LE(measure.width(cut, 7.6), width - 6);
        EXPECT_LE(approx_text_width(cut, 7.6), width - 6);
        // Counted in characters, not bytes, so that adding one more below does not split a
        // multi-byte character.
        const std::u32string all = ovn::utf8_to_u32(c.value);
        const std::u32string k = ovn::utf8_to_u32(kept);
        // Shows that no room is wasted. For the forty Ws in the 92 point column, 86 points are
        // usable: eleven Ws of about 7.17 and dots of 6.38 make 85.3, while a twelfth W would make
        // 92.5.
        EXPECT_GT(measure.width(ovn::u32_to_utf8(all.substr(0, k.size() + 1)) + "...", 7.6),
                  width - 6);
        // A cut inside a UTF-8 sequence would leave broken bytes, which this looks for as the
        // replacement character.
        EXPECT_EQ(ovn::utf8_to_u32(cut).find(U'\uFFFD'), std::u32string::npos);
    }
    // Blanks around the value are dropped before it is fitted, and an empty value stays empty
    // instead of becoming dots.
    EXPECT_EQ(live_pdf_cell_text("  DEGS/RJG/118  ", cols[2].width), "DEGS/RJG/118");
    EXPECT_EQ(live_pdf_cell_text("", cols[2].width), "");
}

TEST(LivePdf, ThirtyRowsMakeTwoPages) {
    std::vector<LiveTenderRecord> records;
    for (int n = 1; n <= 30; ++n)
        records.push_back(tender(n));
    const auto pages = page_texts(live_tenders_pdf(records, info()));
    ASSERT_EQ(pages.size(), 2u);
    // The heading counts the whole list, not the rows of its page, so both pages say 30.
    const std::string head = "Generated: 10-01-2026 03:45 PM  |  30 tender(s) listed  |  Page ";
    EXPECT_NE(pages[0].find(head + "1 of 2"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find(head + "2 of 2"), std::string::npos) << pages[1];
    for (const auto& text : pages) {
        EXPECT_NE(text.find("LIVE LSK TENDER MONITOR - MP TENDERS"), std::string::npos);
        EXPECT_EQ(count_of(text, "Orvane By OVN  |  orvane.example.org"), 2u);
        EXPECT_NE(text.find("Status / Time Left"), std::string::npos);
    }
    // Each row of an open tender shows this text once, so counting it counts the rows: 29 on the
    // first page and the one left over on the second.
    EXPECT_EQ(count_of(pages[0], "ACTIVE - 10d 1h left"), 29u);
    EXPECT_EQ(count_of(pages[1], "ACTIVE - 10d 1h left"), 1u);
    EXPECT_NE(pages[0].find("2025_DC_480029_1"), std::string::npos);
    EXPECT_EQ(pages[0].find("2025_DC_480030_1"), std::string::npos);
    EXPECT_NE(pages[1].find("2025_DC_480030_1"), std::string::npos);
}

TEST(LivePdf, CellsShowTheListTexts) {
    std::vector<LiveTenderRecord> records = {tender(1), tender(2), tender(3)};
    records[0].ref_no = "DEGS/RAJGARH/LSK/KHILCHIPUR/OPERATOR-SELECTION/2025-26/118/REV-2";
    records[1].lsk = "VERIFY";
    records[1].ref_no = "DEGS/SEH/12";
    // Without the blank before PM this closing time does not give the row an active status, which
    // is why only two of the three rows are counted below.
    records[2].closing_date = "20-Jan-2026 05:00PM";
    const std::string text = page_texts(live_tenders_pdf(records, info()))[0];
    EXPECT_NE(text.find(live_pdf_cell_text(records[0].ref_no, live_pdf_columns()[2].width)),
              std::string::npos);
    // The whole reference must be absent, or the search for its cut form would not prove that the
    // cell was shortened.
    EXPECT_EQ(text.find(records[0].ref_no), std::string::npos);
    EXPECT_NE(text.find("VERIFY (Ref DEGS/SEH/12)"), std::string::npos);
    EXPECT_NE(text.find("VERIFY"), std::string::npos);
    EXPECT_EQ(count_of(text, "ACTIVE - 10d 1h left"), 2u);
    // The CSV keeps the reference whole.
    EXPECT_NE(live_tenders_csv(records).find(records[0].ref_no), std::string::npos);
}

TEST(LivePdf, HostileCellTextIsDrawnAsText) {
    std::vector<LiveTenderRecord> records = {tender(1), tender(2), tender(3), tender(4)};
    records[0].lsk = "<b>KOLAR</b><script>alert(1)</script>";
    // Control characters, a backslash, unbalanced brackets and the PDF operators ET and Q: written
    // unescaped into a page's text string, these could end it early and spoil what follows.
    records[1].ref_no = "R\x01\x07\x1B (a\\) ( ET Q";
    records[2].district = std::string(20000, 'W');
    records[3].lsk = "\u0916\u093F\u0932\u091A\u0940\u092A\u0941\u0930 \U0001F600";
    // Bytes that are not valid UTF-8, including a sequence that breaks off at the end of the text.
    // Building the PDF must neither fail nor lose the row.
    records[3].ref_no = "\xFF\xFE broken UTF-8 \xC3";
    const auto pages = page_texts(live_tenders_pdf(records, info()));
    // The 20000 letters are cut to one line, so four records still fit on one page.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("<b>KOLAR</b><script>"), std::string::npos);
    EXPECT_NE(pages[0].find("(a\\) ( ET Q"), std::string::npos);
    EXPECT_NE(pages[0].find("WWWW..."), std::string::npos);
    // The rows after the hostile ones are all there.
    EXPECT_EQ(count_of(pages[0], "ACTIVE - 10d 1h left"), 4u);
}

TEST(LivePdf, EmptyListIsOnePageOfHeadings) {
    // An empty list is no error: the page is made with its heading, a count of 0 and the column
    // labels.
    const auto pages = page_texts(live_tenders_pdf({}, info()));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("0 tender(s) listed  |  Page 1 of 1"), std::string::npos);
    EXPECT_NE(pages[0].find("District"), std::string::npos);
}

TEST_F(LiveExport, PdfFileIsWrittenWholeOrNotAtAll) {
    const fs::path path = dir_ / "Live_LSK_Tenders_10-01-2026.pdf";
    build_live_tenders_pdf({tender(1)}, path, info());
    const std::string bytes = read_whole_file(path);
    EXPECT_TRUE(bytes.starts_with("%PDF-"));
    // Opening the written bytes again shows that the file is a complete, readable document and not
    // just a correct beginning.
    EXPECT_EQ(page_texts(bytes).size(), 1u);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    EXPECT_THROW(build_live_tenders_pdf({tender(1)}, dir_ / "missing" / "x.pdf", info()),
                 std::system_error);
}

}  // namespace
}  // namespace ovn::live
