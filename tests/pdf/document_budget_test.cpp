/*
 * Feeds small PDFs built in memory to document_budget_problem, which answers with an empty string
 * for a document within its budget and otherwise with the reason for refusal. A helper wraps a
 * content string in a minimal one-page document, directly or through a form, so the cases differ
 * mainly in what their page draws.
 */
#include "app/pdf/document_budget.h"

#include <gtest/gtest.h>

#include <string>

#include "hostile_pdfs.h"
#include "pdf_writer.h"

namespace ovn::pdf {
namespace {

using fixtures::ref;

// One page whose content is `content`; with `in_form` the content lies in a
// form XObject the page draws. With `self_length` the content stream's
// /Length is a reference to that stream itself.
std::string page_pdf(const std::string& content, bool in_form = false, bool self_length = false) {
    fixtures::PdfWriter w;
    // Reserved first because page and page tree refer to each other, and the page must name its
    // parent before the tree can be written.
    const int tree = w.reserve();
    std::string resources = "<< >>", page_content;
    int form = 0;
    if (in_form) {
        form = w.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842]", content, true);
        resources = "<< /XObject << /Fm1 " + ref(form) + " >> >>";
    }
    const int stream = w.reserve();
    // Written as a raw object, so that the dictionary can carry /Length as a reference to its own
    // object.
    if (self_length)
        w.set_object(stream, "<< /Length " + ref(stream) + " >>\nstream\n" + content + "\nendstream");
    else
        w.set_stream(stream, "", in_form ? "/Fm1 Do" : content, !in_form);
    const int page = w.add_object("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 595 842] /Resources " +
                                  resources + " /Contents " + ref(stream) + " >>");
    w.set_object(tree, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    return w.finish(w.add_object("<< /Type /Catalog /Pages " + ref(tree) + " >>"));
}

// Blanks mean nothing in page content but count as unpacked bytes, so the result is n + 17 bytes
// long and still draws one line.
std::string spaces_then_text(size_t n) {
    return std::string(n, ' ') + "0 0 m 100 100 l S";
}

TEST(DocumentBudget, WhatIsLeftOutAndWhatIsRead) {
    DocumentBudget small;
    // 1,048,576 bytes: the two cases with 2,097,152 blanks go over it, and the one with 524,288
    // stays at about half.
    small.content_bytes = 1 << 20;
    const DocumentBudget normal;
    struct Case {
        const char* name;
        std::string pdf;
        // A reference, so the budgets named small and normal must outlive the table of cases.
        const DocumentBudget& budget;
        std::string why;  // a part of the problem; empty: none
    };
    const Case cases[] = {
        {"plain page", page_pdf("0 0 m 100 100 l S"), normal, ""},
        {"content that unpacks too far", page_pdf(spaces_then_text(2 << 20)), small, "unpacks to more than 1 MB"},
        {"a form that unpacks too far", page_pdf(spaces_then_text(2 << 20), true), small,
         "unpacks to more than 1 MB"},
        {"within the budget", page_pdf(spaces_then_text(512 << 10), true), small, ""},
        {"nested forms", fixtures::nested_forms_pdf(8), normal, "page 2 draws far more"},
        {"an inline picture claiming 20000 x 20000 pixels",
         page_pdf("q 9 0 0 9 0 0 cm BI /W 20000 /H 20000 /BPC 8 /CS /G /F /Fl ID xyz EI Q"), normal,
         "claims 20000 x 20000 pixels"},
        {"a small inline picture", page_pdf("q 9 0 0 9 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G ID abcd EI Q 0 0 m 9 9 l S"),
         normal, ""},
        {"a length that refers to its own stream", page_pdf("0 0 m 9 9 l S", false, true), normal,
         "length refers to a stream"},
    };
    for (const Case& c : cases) {
        const Document doc = Document::open_memory(c.pdf);
        const std::string got = document_budget_problem(doc, c.budget);
        if (c.why.empty())
            EXPECT_EQ(got, "") << c.name;
        else
            EXPECT_NE(got.find(c.why), std::string::npos) << c.name << ": " << got;
    }
    DocumentBudget no_time;
    // A negative allowance has run out before reading starts, so the outcome does not depend on
    // the speed of the machine.
    no_time.time = std::chrono::milliseconds(-1);
    EXPECT_EQ(document_budget_problem(Document::open_memory(page_pdf("0 0 m 9 9 l S")), no_time),
              "it takes too long to read");
}

}  // namespace
}  // namespace ovn::pdf
