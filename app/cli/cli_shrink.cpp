// orvane-cli shrink IN.pdf -o OUT.pdf [--flatten] [--target BYTES] [--workers N] [--verbose]
#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>

#include "app/assembly/size_control.h"
#include "app/cli/command_registry.h"
#include "app/common/atomic_file.h"
#include "app/pdf/document.h"
#include "app/pdf/document_budget.h"
#include "app/pdf/output_check.h"
#include "app/pdf/page_copy.h"
#include "app/pdf/save.h"

namespace ovn::cli {
namespace {

namespace fs = std::filesystem;

// Optional values that are not set are left out of the record, not written as null, so a reader
// must test for the key.
std::string record_json(const assembly::SizeResult& r) {
    nlohmann::ordered_json j;
    j["ok"] = r.ok;
    j["size"] = r.size;
    if (r.changed)
        j["changed"] = *r.changed;
    j["stage"] = r.stage;
    j["message"] = r.message;
    if (r.dpi)
        j["dpi"] = *r.dpi;
    if (r.quality)
        j["quality"] = *r.quality;
    if (r.pages)
        j["pages"] = *r.pages;
    // With the replace handler, bytes that are not valid UTF-8, in a message for instance, become
    // replacement characters; the default handler would throw and no record would be printed.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The option's whole-number value from 1 to `max`; throws UsageError otherwise.
long long number(const ParsedArgs& args, const std::string& option, long long fallback,
                 long long max) {
    const std::optional<std::string> text = args.value(option);
    if (!text)
        return fallback;
    try {
        size_t used = 0;
        const long long n = std::stoll(*text, &used);
        if (used == text->size() && n > 0 && n <= max)
            return n;
    } catch (const std::logic_error&) {  // std::stoll: not a number, or out of range
    }
    throw UsageError(option + " takes a whole number from 1 to " + std::to_string(max));
}

// A file MuPDF reads but cannot write back as it stands: its pages, copied
// into a new document, are shrunk instead. `failed` is kept when that does
// not work either.
assembly::SizeResult shrink_rebuilt_copy(const fs::path& in, const fs::path& out, long long target,
                                         const assembly::SizeOptions& options,
                                         assembly::SizeResult failed) {
    try {
        const pdf::Document source = pdf::Document::open(in);
        if (source.needs_password())
            return failed;
        const pdf::Document copy = pdf::copy_of_pages(source);
        write_file_atomically(out, pdf::write_to_memory(copy.pdf()), ".shrink.tmp");
        assembly::SizeResult again = assembly::compress_pdf_to_target(out, target, options);
        if (again.ok) {
            again.changed = true;
            if (again.stage == "already_under_target")
                again.message = "PDF size " + assembly::mb(static_cast<double>(again.size)) +
                                " MB - written whole again from its pages, as it could not be kept as it was.";
            return again;
        }
    } catch (const std::runtime_error&) {
    }
    return failed;
}

// The operator's message for a file that cannot be shrunk: its name, why,
// and what to do.
std::string refusal(const fs::path& in, std::string why) {
    for (const char* prefix : {"PDF compression error: ", "Image flattening failed: "})
        if (why.starts_with(prefix))
            why.erase(0, std::string_view(prefix).size());
    while (!why.empty() && (why.back() == '.' || why.back() == ' '))
        why.pop_back();
    const bool password = why.find("password") != std::string::npos;
    return in.filename().string() + " could not be shrunk: " + why + ". " +
           (password ? "Remove the password in a PDF reader and shrink the saved copy."
                     : "Open it in a PDF reader, save or print it as a new PDF, and shrink that "
                       "copy.");
}

int run_shrink(const ParsedArgs& args) {
    const fs::path in = args[0];
    const std::optional<std::string> out_arg = args.value("--output");
    if (!out_arg)
        throw UsageError("--output is missing");
    const fs::path out = *out_arg;
    const bool flatten = args.has("--flatten");
    const long long target = number(args, "--target", assembly::FINAL_PDF_TARGET_BYTES,
                                    std::numeric_limits<long long>::max());
    assembly::SizeOptions options;
    options.workers = static_cast<int>(number(args, "--workers", options.workers, 64));
    if (args.has("--verbose")) {
        // Each candidate as it is made, on the error stream.
        options.on_candidate = [](const assembly::CandidateReport& c) {
            std::cerr << c.tag << ": " << assembly::mb(static_cast<double>(c.size)) << " MB"
                      << (c.abandoned ? ", given up part way"
                          : c.verified ? ""
                                       : ", failed verification")
                      << "\n";
        };
    }
    assembly::SizeResult result;
    std::string over_budget;
    try {
        over_budget = pdf::document_budget_problem(pdf::Document::open(in));
    } catch (const pdf::PdfError&) {
        // Judged below, as an input that cannot be read.
    }
    if (!over_budget.empty()) {
        result.stage = "error";
        result.message = over_budget;
    } else if (flatten) {
        result = assembly::flatten_pdf_to_image_pdf(in, out, target, options);
    } else {
        // Compression works in place: the output starts as a copy of the
        // input, then only the size step changes it.
        std::error_code ec;
        if (!fs::is_regular_file(in, ec)) {
            result = assembly::compress_pdf_to_target(in, target, options);  // "missing"
        } else {
            if (fs::absolute(in) != fs::absolute(out))
                write_file_atomically(out, read_whole_file(in), ".shrink.tmp");
            result = assembly::compress_pdf_to_target(out, target, options);
            if (!result.ok && result.stage == "error" && fs::absolute(in) != fs::absolute(out))
                result = shrink_rebuilt_copy(in, out, target, options, std::move(result));
            // As in a generation run, a file that missed the target is not kept.
            if (!result.ok && fs::absolute(in) != fs::absolute(out))
                fs::remove(out, ec);
        }
    }
    if (result.ok) {
        // Reported made only when the output reads back as its input did.
        pdf::OutputExpectation expected;
        expected.may_be_encrypted = pdf::pdf_is_encrypted(in);
        std::string unreadable;
        try {
            expected.pages = pdf::Document::open(in).page_count();
            if (expected.pages == 0)
                unreadable = "it has no pages";
        } catch (const pdf::PdfError& e) {
            unreadable = e.what();
        }
        if (fs::absolute(in) != fs::absolute(out) && !flatten)
            expected.source = in;
        std::string problem = pdf::written_pdf_problem(out, expected);
        if (!problem.empty() && unreadable.empty() && !flatten &&
            fs::absolute(in) != fs::absolute(out)) {
            // A file MuPDF repaired while reading it is written whole again
            // from its pages rather than copied as it is.
            assembly::SizeResult failed = result;
            failed.ok = false;
            failed.stage = "error";
            assembly::SizeResult again = shrink_rebuilt_copy(in, out, target, options, failed);
            if (again.ok && pdf::written_pdf_problem(out, expected).empty()) {
                result = again;
                problem.clear();
            }
        }
        if (!problem.empty()) {
            result.ok = false;
            result.message = unreadable.empty() ? problem : refusal(in, unreadable);
            std::error_code ec;
            if (fs::absolute(in) != fs::absolute(out) && fs::remove(out, ec))
                result.message += " Nothing was kept.";
        }
    }
    if (!result.ok && result.stage == "error")
        result.message = refusal(in, result.message);
    std::cout << record_json(result) << "\n";
    return result.ok ? 0 : 1;
}

const CommandRegistrar shrink_command(
    {.name = "shrink",
     .summary = "bring a PDF below the upload size (compressed, or flattened to page images) and "
                "print the result record",
     .synopsis = "IN.pdf -o OUT.pdf [--flatten] [--target BYTES] [--workers N] [--verbose]",
     .arguments = {{"IN.pdf", ""}},
     .options = {{"--output", "-o", "OUT.pdf", "where the smaller file is written"},
                 {"--flatten", "", "", "rebuild the file from page pictures"},
                 {"--target", "", "BYTES", "the size to get below, default the upload limit"},
                 {"--workers", "", "N", "candidates made at once (1 to 64)"},
                 {"--verbose", "", "", "name each candidate on the error stream"}}},
    run_shrink);

}  // namespace
}  // namespace ovn::cli
