#pragma once

#include <string>

namespace ovn::shell {

// The runtime self-test's PDF step: MuPDF creates a document, adds one page,
// writes it to memory and reads it back. Returns a short description of what
// passed. Throws std::runtime_error with MuPDF's message when a step fails.
std::string run_pdf_self_test();

}  // namespace ovn::shell
