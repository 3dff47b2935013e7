/*
 * Builds small PDFs in memory, writes them to fresh temporary folders and asks written_pdf_problem
 * what is wrong with each one. An empty answer means the file meets its OutputExpectation;
 * otherwise the test looks for a known part of the message, so the rest of the wording may change.
 * picture_pdf makes the bytes, file puts them on disk, and owner_locked reopens such a file to
 * save an encrypted copy beside it. The second test also gives the check a source file, so that
 * content lost between source and output can be noticed.
 */
#include "app/pdf/output_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/common/atomic_file.h"
#include "app/pdf/document.h"
#include "app/pdf/save.h"
#include "pdf_writer.h"
#include "tests/common/temp_folders.h"

namespace ovn::pdf {
namespace {

namespace fs = std::filesystem;
using fixtures::ref;

// `pages` pages; each draws a 7 x 5 picture with `draw` ("" for none).
// With `first_undecodable` the first page's content claims a filter its
// data does not have.
std::string picture_pdf(int pages, const std::string& draw, bool first_undecodable = false) {
    fixtures::PdfWriter w;
    // Seven by five grey pixels at 8 bits each take 35 bytes, the length of the sample string; a
    // change of size has to change both, and the 7 and 5 in signed_three too.
    const int image = w.add_stream("/Type /XObject /Subtype /Image /Width 7 /Height 5 /ColorSpace /DeviceGray "
                                   "/BitsPerComponent 8",
                                   std::string(35, '\0'), true);
    // The number of the page tree is reserved first because each page names it as /Parent, while
    // its /Kids list is known only after the loop.
    const int tree = w.reserve();
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        // With no picture to draw, the page still strokes a line, so its content is not empty. The
        // false filter goes to page one only; later pages stay readable.
        const int content = w.add_stream("", draw.empty() ? "0 0 m 10 10 l S" : draw, false,
                                         i == 0 && first_undecodable ? "/FlateDecode" : "");
        kids += ref(w.add_object("<< /Type /Page /Parent " + ref(tree) +
                                 " /MediaBox [0 0 595 842] /Resources << /XObject << /Im1 " + ref(image) +
                                 " >> >> /Contents " + ref(content) + " >>")) +
                " ";
    }
    w.set_object(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    return w.finish(w.add_object("<< /Type /Catalog /Pages " + ref(tree) + " >>"));
}

fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path p = testing::fresh_temp_folder("pdf", "output_check_" + name) / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// The same file saved with an owner password only: it opens without one.
fs::path owner_locked(const fs::path& plain) {
    const Document d = Document::open(plain);
    pdf_write_options o = pdf_default_write_options;
    o.do_encrypt = PDF_ENCRYPT_AES_128;
    std::strcpy(o.opwd_utf8, "owner");
    // The name is fixed, so locking a second file from the same folder would overwrite the first
    // result.
    const fs::path out = plain.parent_path() / "locked.pdf";
    const std::string name = out.string();
    call(d.ctx(), [&](fz_context* c) { pdf_save_document(c, d.pdf(), name.c_str(), &o); });
    return out;
}

TEST(OutputCheck, WhatAWrittenFileMustBe) {
    // An image fills the unit square, so this matrix shows it 100 wide and 50 high with its lower
    // left corner at (200, 300), well inside the 595 x 842 page.
    const std::string shown = "100 0 0 50 200 300 cm /Im1 Do";
    const fs::path good = file("good.pdf", picture_pdf(3, shown));
    const fs::path bare = file("bare.pdf", picture_pdf(3, ""));
    // An x of 2000 lies far right of the 595 point page: the picture is drawn but cannot be seen.
    const fs::path off_page = file("off.pdf", picture_pdf(3, "100 0 0 50 2000 300 cm /Im1 Do"));
    // Here the picture is on the page but only half a point wide and high, which has to count as
    // not shown.
    const fs::path speck = file("speck.pdf", picture_pdf(3, "0.5 0 0 0.5 200 300 cm /Im1 Do"));
    // The first 300 bytes keep the PDF header but lose the end of the file, where the
    // cross-reference table and trailer stand.
    const fs::path cut = file("cut.pdf", picture_pdf(3, shown).substr(0, 300));
    const fs::path text = file("text.pdf", "no PDF at all");
    const fs::path locked = owner_locked(good);
    OutputExpectation three;
    three.pages = 3;
    OutputExpectation signed_three = three;
    signed_three.picture_width = 7;
    signed_three.picture_height = 5;
    OutputExpectation four = three;
    four.pages = 4;
    OutputExpectation locked_ok = three;
    locked_ok.may_be_encrypted = true;
    OutputExpectation second_only = signed_three;
    // Page numbers count from 1 here, as in the messages: {2} makes the bare file fail on page 2
    // instead of page 1.
    second_only.picture_pages = {2};

    struct Case {
        fs::path path;
        // A reference, so the expectations above must outlive the table; a temporary written into
        // a row would not be a drop-in replacement for them.
        const OutputExpectation& want;
        std::string problem;  // a part of the message; empty: none
    };
    const Case cases[] = {
        {good, three, ""},
        {good, signed_three, ""},
        {bare, three, ""},
        {bare, signed_three, "does not show the signature on page 1"},
        {off_page, signed_three, "does not show the signature on page 1"},
        {speck, signed_three, "does not show the signature on page 1"},
        {good, four, "has 3 page(s) instead of 4"},
        {cut, three, "cut.pdf"},
        {text, three, "text.pdf"},
        {locked, three, "still marked encrypted"},
        {locked, locked_ok, ""},
        {bare, second_only, "does not show the signature on page 2"},
    };
    for (const Case& c : cases) {
        const std::string got = written_pdf_problem(c.path, c.want);
        if (c.problem.empty())
            EXPECT_EQ(got, "") << c.path.filename();
        else
            EXPECT_NE(got.find(c.problem), std::string::npos) << c.path.filename() << ": " << got;
    }
    EXPECT_TRUE(pdf_is_encrypted(locked));
    EXPECT_FALSE(pdf_is_encrypted(good));
    EXPECT_FALSE(pdf_is_encrypted(text));
}

// A page whose content no longer decodes while its source's did.
TEST(OutputCheck, APageThatLostItsContentAgainstItsSourceFails) {
    const fs::path source = file("source.pdf", picture_pdf(2, "100 0 0 50 200 300 cm /Im1 Do"));
    // The drawing operators are the same as in the source, but page one labels its plain text as
    // Flate data, so decoding it fails.
    const fs::path out = file("broken.pdf", picture_pdf(2, "100 0 0 50 200 300 cm /Im1 Do", true));
    OutputExpectation e;
    e.pages = 2;
    EXPECT_EQ(written_pdf_problem(out, e), "") << "without a source nothing to compare";
    e.source = source;
    EXPECT_NE(written_pdf_problem(out, e).find("no longer shows its content"), std::string::npos);
    EXPECT_EQ(written_pdf_problem(source, e), "");
}

}  // namespace
}  // namespace ovn::pdf
