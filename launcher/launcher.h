#pragma once

#include <span>
#include <string>
#include <vector>

namespace ovn::launcher {

// What the launcher carries inside itself, compiled in.
struct Payload {
    std::span<const unsigned char> app;  // the application program, written to the run folder
    std::span<const unsigned char> public_key;  // the package public key, never written out
};

// Name of the application program in the run folder, and its argument in the
// runtime self-test.
constexpr const char* PAYLOAD_APP_FILE = "orvane-app";
constexpr const char* SELF_TEST_ARGUMENT = "--self-test";

constexpr const char* INTEGRITY_PASS_TEXT = "Signed integrity verification PASS";
constexpr const char* UNKNOWN_ACTION_TEXT = "Unknown security action";
constexpr const char* RUNTIME_MISSING_TEXT =
    "Private runtime missing. Extract the complete portable ZIP or install the full Setup.";
constexpr const char* SELF_TEST_PASS_TEXT =
    "64-bit runtime, Qt, MuPDF and bundled application PASS";
constexpr const char* APPLICATION_STOPPED_PREFIX = "Application stopped: ";

// Title of the launcher's error message boxes.
std::string error_box_title();

// The whole launcher: package check, status mode, runtime lookup, run folder,
// start of the application and report. `args` are the command-line arguments
// after the program name. Returns the launcher's exit status (0 or 1).
int run_launcher(const std::vector<std::string>& args, const Payload& payload);

}  // namespace ovn::launcher
