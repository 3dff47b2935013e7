/*
 * Follows a signature picture from its selection to the decision whether a bid may be generated.
 * select_signature fills a SignatureState with the picture's path, its size record, a
 * selected-this-session flag and the bidder key, and the status, readiness and refusal functions
 * then read that state. reset_signature empties all four, after which a new selection is needed.
 * generate_refusal returns an empty optional when nothing stands in the way, otherwise the message
 * for the operator.
 */
#include "app/signatures/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>


#include "app/common/work_folder.h"
#include "raster_writer.h"
#include "signature_files.h"
#include "signature_fixtures.h"

namespace ovn::signatures {
namespace {

namespace fs = std::filesystem;
using testing::temp_dir;
using testing::write_file;

// The messages are spelled out here and compared whole, so a change of wording in the application
// has to be repeated in these constants.
const char* NOT_SELECTED = "ERROR: Select Signature / Seal PNG for this bidder/session.";
const char* LOADED = "OK: Manually selected signature / seal PNG loaded.";
const char* REFUSE_SELECT =
    "Select the Signature / Seal PNG for this bidder before Generate. Saved-profile signatures "
    "are not reused.";
const char* REFUSE_PREVIOUS =
    "The selected signature belongs to the previous bidder session. Please select the "
    "Signature / Seal PNG again for the current bidder.";

TEST(SignatureSelection, AJpegBecomesAPngRecordOfItsCroppedSize) {
    const auto dir = temp_dir("select_jpeg");
    const fs::path jpg = write_file(dir, "sign.jpg", fixtures::jpeg_file(fixtures::clean_scan_raster(500, 250)));
    SignatureState state;
    // The JPEG is converted: the record points to a PNG in the private work folder, and its size
    // is that of the cropped picture, narrower than the 500 pixels that went in. The bidder key is
    // stored exactly as given.
    const SignatureSelection sel = select_signature(state, jpg, "PAN:ABCDE1234F");
    EXPECT_EQ(sel.asset.kind, "png");
    EXPECT_EQ(sel.asset.path.extension(), ".png");
    EXPECT_EQ(sel.asset.path.parent_path(), private_work_folder());
    EXPECT_EQ(sel.asset.width, sel.normalized.width);
    EXPECT_EQ(sel.asset.height, sel.normalized.height);
    EXPECT_LT(sel.asset.width, 500);
    EXPECT_EQ(state.sig, sel.asset.path);
    ASSERT_TRUE(state.sig_asset);
    EXPECT_TRUE(state.sig_selected_this_session);
    EXPECT_EQ(state.sig_bidder_key, "PAN:ABCDE1234F");
    // The status names the file the operator chose, not the temporary copy.
    EXPECT_NE(sel.asset.path.filename(), "sign.jpg");
    EXPECT_EQ(bidder_status_line(3, state), "3 bidder PDF(s) | Signature: sign.jpg");
    EXPECT_EQ(reviewed_status_suffix(state), " | Signature: sign.jpg");
    EXPECT_EQ(signature_readiness_lines(state), std::vector<std::string>{LOADED});
    EXPECT_FALSE(generate_refusal(state, "PAN:ABCDE1234F"));
}

TEST(SignatureSelection, EveryResetAsksForANewSelection) {
    const auto dir = temp_dir("select_reset");
    const fs::path png = write_file(dir, "s.png", testing::fixture_bytes("signatures/clean_scan.png"));
    // Each event starts from a fresh selection, so one reset can't hide what another leaves
    // behind.
    for (SignatureReset event : {SignatureReset::BidderDocumentsCleared, SignatureReset::NewManualEntry,
                                 SignatureReset::SavedProfileLoaded}) {
        SignatureState state;
        select_signature(state, png, "k");
        reset_signature(state, event);
        EXPECT_TRUE(state.sig.empty());
        EXPECT_FALSE(state.sig_asset);
        EXPECT_FALSE(state.sig_selected_this_session);
        EXPECT_TRUE(state.sig_bidder_key.empty());
        EXPECT_EQ(reviewed_status_suffix(state), "");
        EXPECT_EQ(signature_readiness_lines(state), std::vector<std::string>{NOT_SELECTED});
        // The same key "k" is passed as at selection. A reset state has an empty key, and an empty
        // key skips the bidder comparison, so the refusal has to come from the missing selection
        // itself.
        EXPECT_EQ(generate_refusal(state, "k"), REFUSE_SELECT);
    }
    EXPECT_EQ(cleared_bidder_status_line(), "No bidder documents selected | Signature: select for this bidder");
}

TEST(SignatureSelection, ABidderChangeStopsGenerateUnlessAKeyIsEmpty) {
    const auto dir = temp_dir("select_key");
    const fs::path png = write_file(dir, "s.png", testing::fixture_bytes("signatures/clean_scan.png"));
    struct Case {
        const char* at_selection;
        const char* now;
        bool refused;
    };
    // Keys are compared exactly, so a single missing letter in a name counts as another bidder. If
    // either side is empty there is nothing to compare and Generate goes ahead.
    const Case cases[] = {
        {"PAN:ABCDE1234F", "PAN:ABCDE1234F", false},
        {"PAN:ABCDE1234F", "PAN:ZZZZZ9999Z", true},   // PAN changed
        {"NAME:shree traders", "NAME:shree trader", true},  // name-built key changed
        {"", "PAN:ABCDE1234F", false},  // no bidder data at selection: test skipped
        {"PAN:ABCDE1234F", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.at_selection) + " -> " + c.now);
        SignatureState state;
        select_signature(state, png, c.at_selection);
        const auto refusal = generate_refusal(state, c.now);
        // The dereference in the else branch is harmless when there is no refusal, because
        // GoogleTest evaluates the streamed message only when the expectation fails.
        if (c.refused)
            EXPECT_EQ(refusal, REFUSE_PREVIOUS);
        else
            EXPECT_FALSE(refusal) << *refusal;
    }
}

TEST(SignatureSelection, AFileThatCannotBeDecodedIsKeptButStopsTheBid) {
    const auto dir = temp_dir("select_bad");
    const fs::path bad = write_file(dir, "sign.png", "%PDF-1.4 not a picture");
    SignatureState state;
    const SignatureSelection sel = select_signature(state, bad, "k");
    // No PNG copy could be made, so the state keeps the operator's own path.
    EXPECT_EQ(state.sig, bad);
    // The record still gets a usable size. Its proportions give 135 * 63.315 / 133.992 = 63.79,
    // the height the placement tests expect at a width of 135.
    EXPECT_DOUBLE_EQ(sel.asset.width, 133.9922791);
    EXPECT_DOUBLE_EQ(sel.asset.height, 63.315033);
    // The file exists, yet drawing it would leave every page unsigned.
    const auto lines = signature_readiness_lines(state);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(lines[0].rfind("ERROR: ", 0), 0u);
    EXPECT_NE(lines[0].find("cannot be read"), std::string::npos);
    const auto refusal = generate_refusal(state, "k");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("Signature / Seal PNG again"), std::string::npos);

    // The normalised file removed after selection: not ready either.
    SignatureState gone;
    const fs::path png = write_file(dir, "s.png", testing::fixture_bytes("signatures/clean_scan.png"));
    select_signature(gone, png, "k");
    // Readiness looks at the disk each time it is asked: a selection that was good a moment ago
    // counts as none once its file has gone.
    fs::remove(gone.sig);
    EXPECT_EQ(signature_readiness_lines(gone), std::vector<std::string>{NOT_SELECTED});
}

// Pictures that would give a bid with no visible signature, or a grey box.
TEST(SignatureSelection, APictureThatShowsNothingOrEndsEarlyIsRefused) {
    const auto dir = temp_dir("select_blank");
    const std::string scan = fixtures::jpeg_file(fixtures::clean_scan_raster(600, 300), 92);
    // Makes sure that the cut at 900 bytes below removes more than half of the file, so cut.jpg
    // really ends early.
    ASSERT_GT(scan.size(), 2000u);
    // Faint grey strokes on white: every stroke is lighter than paper's knock-out.
    fixtures::Raster faint(200, 100);
    // Draws one line, 160 pixels long, and sets only the three colour bytes of each pixel. At 246
    // the line differs from white, so the picture isn't blank, but it is too light to survive.
    for (int x = 20; x < 180; ++x)
        std::fill(faint.at(x, 50), faint.at(x, 50) + 3, std::uint8_t{246});
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"white.jpg", fixtures::jpeg_file(fixtures::Raster(300, 150), 90), SIGNATURE_NO_INK_MESSAGE},
        {"clear.png", fixtures::png_file(fixtures::Raster(300, 150, 0, 0, 0, 0)), SIGNATURE_NO_INK_MESSAGE},
        {"faint.png", fixtures::png_file(faint), SIGNATURE_NO_INK_MESSAGE},
        {"cut.jpg", scan.substr(0, 900), SIGNATURE_DAMAGED_MESSAGE},
    };
    for (const Case& c : cases) {
        SignatureState state;
        select_signature(state, write_file(dir, c.name, c.bytes), "k");
        // The readiness line carries the prefix "ERROR: ", while the refusal is the bare message.
        EXPECT_EQ(signature_readiness_lines(state),
                  std::vector<std::string>{std::string("ERROR: ") + c.message})
            << c.name;
        EXPECT_EQ(generate_refusal(state, "k"), std::optional<std::string>(c.message)) << c.name;
    }
    // The whole scan signs.
    SignatureState state;
    // The counterpart to cut.jpg: the same bytes in full are accepted, so the refusal above is due
    // to the cut and not to the picture.
    select_signature(state, write_file(dir, "whole.jpg", scan), "k");
    EXPECT_EQ(signature_readiness_lines(state), std::vector<std::string>{LOADED});
}

TEST(SignatureSelection, RunRecordFillsInTheDefaultSize) {
    SignatureState state;
    state.sig = "/x/sig.png";
    // Two kinds of unusable size at once. NaN fails every ordered comparison, so a plain test for
    // zero or less would let it through; both have to be replaced by the defaults.
    state.sig_asset = SignatureAsset{"png", "/x/sig.png", 0, std::nan("")};
    const SignatureAsset a = signature_for_run(state);
    EXPECT_EQ(a.path, "/x/sig.png");
    EXPECT_DOUBLE_EQ(a.width, DEFAULT_SIGNATURE_PIXEL_WIDTH);
    EXPECT_DOUBLE_EQ(a.height, DEFAULT_SIGNATURE_PIXEL_HEIGHT);
    // A usable size is passed on as it is and not replaced by the default.
    state.sig_asset = SignatureAsset{"png", "/x/sig.png", 300, 150};
    EXPECT_DOUBLE_EQ(signature_for_run(state).width, 300);
}

TEST(SignatureSelection, DialogFiltersInOrder) {
    const auto& f = signature_file_filters();
    // An ASSERT, because the lines below index up to 3 and would read past the end of a shorter
    // list.
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].name, "Signature / seal image");
    EXPECT_EQ(f[0].patterns, "*.png *.jpg *.jpeg *.bmp *.webp *.tif *.tiff");
    EXPECT_EQ(f[1].patterns, "*.png");
    EXPECT_EQ(f[2].patterns, "*.jpg *.jpeg");
    EXPECT_EQ(f[3].name, "All files");
    EXPECT_STREQ(SIGNATURE_DIALOG_TITLE, "Select signature / seal image");
}

}  // namespace
}  // namespace ovn::signatures
