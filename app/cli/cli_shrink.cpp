// orvane-cli shrink IN.pdf -o OUT.pdf [--flatten] [--target BYTES] [--workers N] [--verbose]
#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

#include "app/assembly/size_control.h"
#include "app/cli/command_registry.h"
#include "app/common/atomic_file.h"

namespace ovn::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE =
    "usage: orvane-cli shrink IN.pdf -o OUT.pdf [--flatten] [--target BYTES] [--workers N] [--verbose]\n";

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

// The whole text must be a number: "20MB" stops after 2 of its 4 characters and is refused.
// Negative and overflowing values fail too. out may have been written even on false, so use it
// only after true.
bool parse_number(const std::string& text, long long& out) {
    try {
        size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size() && out >= 0;
    } catch (const std::logic_error&) {
        return false;
    }
}

// Flattening goes straight from in to out, while compression changes a copy at out. Either way one
// JSON record goes to standard output, with status 0 when the result is ok and 1 when not; usage
// errors return 2 before any file is touched.
int run_shrink(const std::vector<std::string>& args) {
    fs::path in, out;
    bool flatten = false;
    long long target = assembly::FINAL_PDF_TARGET_BYTES;
    assembly::SizeOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        long long n = 0;
        if (a == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (a == "--flatten") {
            flatten = true;
        } else if (a == "--target" && i + 1 < args.size() && parse_number(args[i + 1], n) && n > 0) {
            target = n;
            // The condition only looked ahead at the value, so it is skipped here. A refused value
            // such as "--target 0" falls through to the usage message.
            ++i;
        } else if (a == "--workers" && i + 1 < args.size() && parse_number(args[i + 1], n) &&
                   n > 0 && n <= 64) {
            // The range of 1 to 64, checked first, makes the narrowing to int lossless.
            options.workers = static_cast<int>(n);
            ++i;
        } else if (a == "--verbose") {
            // Each candidate as it is made, on the error stream.
            options.on_candidate = [](const assembly::CandidateReport& c) {
                std::cerr << c.tag << ": " << assembly::mb(static_cast<double>(c.size)) << " MB"
                          << (c.abandoned ? ", given up part way"
                              : c.verified ? ""
                                           : ", failed verification")
                          << "\n";
            };
        } else if (in.empty() && !a.empty() && a[0] != '-') {
            in = a;
        } else {
            std::cerr << USAGE;
            return 2;
        }
    }
    if (in.empty() || out.empty()) {
        std::cerr << USAGE;
        return 2;
    }
    assembly::SizeResult result;
    if (flatten) {
        result = assembly::flatten_pdf_to_image_pdf(in, out, target, options);
    } else {
        // Compression works in place: the output starts as a copy of the
        // input, then only the size step changes it.
        std::error_code ec;
        // Tested before the copy, so a missing input is answered with a result record and nothing
        // is written to out.
        if (!fs::is_regular_file(in, ec)) {
            result = assembly::compress_pdf_to_target(in, target, options);  // "missing"
        } else {
            if (fs::absolute(in) != fs::absolute(out))
                write_file_atomically(out, read_whole_file(in), ".shrink.tmp");
            // Works on out, which leaves the input unchanged when the paths differ. When they are
            // equal, both the copy and the removal after a miss are skipped, since removing out
            // would delete the input itself.
            result = assembly::compress_pdf_to_target(out, target, options);
            // As in a generation run, a file that missed the target is not kept.
            if (!result.ok && fs::absolute(in) != fs::absolute(out))
                fs::remove(out, ec);
        }
    }
    // Printed for failures as well, so a calling script can read the stage and message beside the
    // exit status.
    std::cout << record_json(result) << "\n";
    return result.ok ? 0 : 1;
}

const CommandRegistrar shrink_command(
    "shrink",
    "bring a PDF below the upload size (compressed, or flattened to page images) and print the "
    "result record",
    "usage: orvane-cli shrink IN.pdf -o OUT.pdf [--flatten] [--target BYTES] [--workers N] [--verbose]\n",
    run_shrink);

}  // namespace
}  // namespace ovn::cli
