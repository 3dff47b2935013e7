#pragma once

// The rules that bind a selected signature to one bidder and one session.
// The window (its file dialog and status line) and the command line both
// call these; nothing here shows anything.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/signatures/normalize.h"
#include "app/signatures/signature_asset.h"

namespace ovn::signatures {

inline constexpr const char* SIGNATURE_DIALOG_TITLE = "Select signature / seal image";

struct FileFilter {
    std::string name;
    std::string patterns;  // separated by blanks
};

// The selection dialog's filters, in order.
const std::vector<FileFilter>& signature_file_filters();

// The signature part of the main window's state.
struct SignatureState {
    std::filesystem::path sig;  // the selected, normalised picture; empty when none
    std::optional<SignatureAsset> sig_asset;
    bool sig_selected_this_session = false;
    std::string sig_bidder_key;  // profile key of the bidder shown when it was selected
    bool sig_damaged = false;    // the selected file ends early or is damaged
    std::filesystem::path sig_chosen;  // the file the operator chose, as shown to them
};

// The operator's messages for a picture that cannot serve as a signature.
inline constexpr const char* SIGNATURE_DAMAGED_MESSAGE =
    "The selected signature / seal image is damaged or incomplete (the file ends early), so it "
    "would print as a grey block. Please select the Signature / Seal PNG again.";
inline constexpr const char* SIGNATURE_NO_INK_MESSAGE =
    "The selected signature / seal image shows almost no ink (it is blank, white or fully "
    "transparent), so no signature would be visible. Please select the Signature / Seal PNG "
    "again.";

// Pixels of a normalised picture that print visibly: opaque enough and
// darker than paper. Fewer than this many and the picture shows nothing.
inline constexpr int SIGNATURE_MIN_INK_PIXELS = 16;

// What selecting a file did, for the operator to look at.
struct SignatureSelection {
    SignatureAsset asset;
    NormalizedSignature normalized;
};

// Normalises `chosen`, reads its size (the default size when it cannot be
// decoded) and binds it to `bidder_key` (empty when no bidder data is
// entered). Never throws a decoding failure.
SignatureSelection select_signature(SignatureState& state, const std::filesystem::path& chosen,
                                    const std::string& bidder_key);

// Events after which the signature must be selected again.
enum class SignatureReset {
    BidderDocumentsCleared,
    NewManualEntry,  // "New / Manual Entry" picked in the saved-profile box
    SavedProfileLoaded,
};

void reset_signature(SignatureState& state, SignatureReset event);

// "{n} bidder PDF(s) | Signature: {name}" after a selection.
std::string bidder_status_line(int bidder_files, const SignatureState& state);
// The status line once the bidder documents are cleared.
std::string cleared_bidder_status_line();
// What the status line ends in after the bidder documents are reviewed:
// " | Signature: {name}", or nothing while no signature is selected.
std::string reviewed_status_suffix(const SignatureState& state);

// Empty when the asset's picture can be drawn, else the operator's message.
// Never throws.
std::string signature_problem(const SignatureAsset& asset);

// The readiness lines ("OK: ...", "ERROR: ...") for the signature.
std::vector<std::string> signature_readiness_lines(const SignatureState& state);

// Why Generate must not start, or nothing. `current_bidder_key` is the
// profile key of the bidder shown now.
std::optional<std::string> generate_refusal(const SignatureState& state,
                                            const std::string& current_bidder_key);

// The record a generation run hands each bid, with the default size where
// the state's record lacks one.
SignatureAsset signature_for_run(const SignatureState& state);

}  // namespace ovn::signatures
