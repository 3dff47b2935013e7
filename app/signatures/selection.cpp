/*
 * Ties one signature picture to one bidder and decides whether it may be used. select_signature
 * fills a SignatureState; the status lines, the readiness lines and generate_refusal then read it
 * without changing it. Both gates look the picture up and decode it again instead of remembering
 * that it was good, so a file deleted after the selection is noticed. They run the same tests in
 * the same order, ending in signature_problem, and generate_refusal adds the comparison of bidder
 * keys.
 */
#include "app/signatures/selection.h"

#include <cmath>
#include <system_error>

#include "app/signatures/png_decode.h"

namespace ovn::signatures {
namespace {

// Turns down NaN and infinity as well as zero and negative sizes.
bool usable(double v) {
    return std::isfinite(v) && v > 0;
}

// The error_code form of exists makes a failed lookup count as a missing file instead of throwing.
bool selection_complete(const SignatureState& state) {
    std::error_code ec;
    return state.sig_selected_this_session && !state.sig.empty() &&
           std::filesystem::exists(state.sig, ec);
}

// Pixels drawn visibly: at least a quarter opaque and darker than paper.
int ink_pixels(const DecodedImage& d) {
    int n = 0;
    // Counting stops at the threshold, so the result tells whether there is enough ink, not how
    // much.
    for (size_t i = 0; i < d.alpha.size() && n < SIGNATURE_MIN_INK_PIXELS; ++i) {
        const std::uint8_t* p = &d.rgb[i * 3];
        // The weights add up to 256, so a grey pixel keeps its value: 229 gives 229 and counts as
        // ink, 230 does not.
        const unsigned lum = (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
        n += d.alpha[i] >= 64 && lum < 230 ? 1 : 0;
    }
    return n;
}

}  // namespace

const std::vector<FileFilter>& signature_file_filters() {
    static const std::vector<FileFilter> filters = {
        {"Signature / seal image", "*.png *.jpg *.jpeg *.bmp *.webp *.tif *.tiff"},
        {"PNG", "*.png"},
        {"JPEG", "*.jpg *.jpeg"},
        {"All files", "*.*"},
    };
    return filters;
}

SignatureSelection select_signature(SignatureState& state, const std::filesystem::path& chosen,
                                    const std::string& bidder_key) {
    SignatureSelection out;
    // Runs before the state is touched: if it throws, the earlier selection stays as it was.
    out.normalized = normalize_signature_image(chosen);
    out.asset.path = out.normalized.path;
    // A picture that does not decode keeps the default size and is still selected;
    // signature_problem decodes it again later and reports it.
    try {
        const DecodedImage d = png_decode(out.asset.path);
        out.asset.width = d.width;
        out.asset.height = d.height;
    } catch (const PngError&) {
    } catch (const std::system_error&) {
    }
    state.sig = out.asset.path;
    state.sig_asset = out.asset;
    state.sig_selected_this_session = true;
    state.sig_bidder_key = bidder_key;
    state.sig_damaged = out.normalized.damaged;
    state.sig_chosen = chosen;
    return out;
}

// The event is not looked at: each one clears the whole state, bidder key and damage flag
// included.
void reset_signature(SignatureState& state, SignatureReset) {
    state = SignatureState{};
}

namespace {

// The operator knows the file they chose, not the normalised copy's
// temporary name.
std::string shown_signature_name(const SignatureState& state) {
    return (state.sig_chosen.empty() ? state.sig : state.sig_chosen).filename().string();
}

}  // namespace

std::string bidder_status_line(int bidder_files, const SignatureState& state) {
    return std::to_string(bidder_files) + " bidder PDF(s) | Signature: " +
           shown_signature_name(state);
}

std::string cleared_bidder_status_line() {
    return "No bidder documents selected | Signature: select for this bidder";
}

// Looks only at the state, not at the disk, so the name still shows after the file has been
// deleted.
std::string reviewed_status_suffix(const SignatureState& state) {
    if (!state.sig_selected_this_session || state.sig.empty())
        return {};
    return " | Signature: " + shown_signature_name(state);
}

std::string signature_problem(const SignatureAsset& asset) {
    if (asset.kind != "png")
        return "The selected signature / seal is not a picture. Please select the Signature / "
               "Seal PNG again.";
    std::error_code ec;
    if (asset.path.empty() || !std::filesystem::exists(asset.path, ec))
        return "The selected signature / seal image no longer exists. Please select the "
               "Signature / Seal PNG again.";
    try {
        const DecodedImage d = png_decode(asset.path);
        if (ink_pixels(d) < SIGNATURE_MIN_INK_PIXELS)
            return SIGNATURE_NO_INK_MESSAGE;
    } catch (const PngError&) {
        return "The selected signature / seal image cannot be read as a picture. Please select "
               "the Signature / Seal PNG again.";
    } catch (const std::system_error&) {
        return "The selected signature / seal image cannot be read. Please select the "
               "Signature / Seal PNG again.";
    }
    return {};
}

std::vector<std::string> signature_readiness_lines(const SignatureState& state) {
    if (!selection_complete(state))
        return {"ERROR: Select Signature / Seal PNG for this bidder/session."};
    if (state.sig_damaged)
        return {std::string("ERROR: ") + SIGNATURE_DAMAGED_MESSAGE};
    const std::string problem = signature_problem(signature_for_run(state));
    if (!problem.empty())
        return {"ERROR: " + problem};
    return {"OK: Manually selected signature / seal PNG loaded."};
}

std::optional<std::string> generate_refusal(const SignatureState& state,
                                            const std::string& current_bidder_key) {
    if (!selection_complete(state))
        return "Select the Signature / Seal PNG for this bidder before Generate. Saved-profile "
               "signatures are not reused.";
    // An empty key on either side leaves nothing to compare, so a picture selected before bidder
    // data was entered passes for the bidder entered afterwards.
    if (!state.sig_bidder_key.empty() && !current_bidder_key.empty() &&
        state.sig_bidder_key != current_bidder_key)
        return "The selected signature belongs to the previous bidder session. Please select the "
               "Signature / Seal PNG again for the current bidder.";
    // A picture that cannot be drawn would give a bid with no signature on it.
    if (state.sig_damaged)
        return SIGNATURE_DAMAGED_MESSAGE;
    const std::string problem = signature_problem(signature_for_run(state));
    if (!problem.empty())
        return problem;
    return std::nullopt;
}

SignatureAsset signature_for_run(const SignatureState& state) {
    SignatureAsset a;
    a.path = state.sig;
    if (state.sig_asset) {
        a.kind = state.sig_asset->kind;
        // Width and height are taken only as a pair: a record of 300 x 0 leaves both at their
        // defaults, so the proportions never mix two sources.
        if (usable(state.sig_asset->width) && usable(state.sig_asset->height)) {
            a.width = state.sig_asset->width;
            a.height = state.sig_asset->height;
        }
    }
    return a;
}

}  // namespace ovn::signatures
