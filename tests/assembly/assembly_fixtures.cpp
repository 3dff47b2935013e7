#include "assembly_fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/pdf/document.h"
#include "app/pdf/render.h"
#include "app/pdfedit/overlay.h"
#include "app/signatures/signature_draw.h"
#include "fixture_doc.h"
#include "fixture_registry.h"

namespace ovn::assembly::testing {

namespace fs = std::filesystem;

namespace {

fs::path run_root() {
    return fs::temp_directory_path() / ("ovn-assembly-test-" + std::to_string(getpid()));
}

// A static object, so its destructor runs at normal program exit, after the tests. The error code
// overload keeps a failed removal from throwing out of the destructor.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(run_root(), ec);
    }
} cleanup;

// Two fixed decimals, so 300 becomes "300.00"; signing_mark searches for positions in exactly this
// form.
std::string fmt(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.2f", v);
    return t;
}

void mark_signature(pdfedit::EditSession& session, const pdfedit::PdfPage& page, double x,
                    double y, const std::string& label) {
    pdfedit::rect_fill(session, page, {x, y, 135, 63.79}, {0.80, 0.86, 1.0});
    pdfedit::add_text(session, page, x + 4, y + 26, label, {.size = 8, .color = pdfedit::BLUE});
}

// A fill stand-in: marks the copies of its source pages, signing them when
// the real fill signs its own pages.
FillStep fill(const std::shared_ptr<StepLog>& log, const std::string& name, int first_index,
              int last_index, bool signs) {
    // Captures by copy: the returned step holds its own shared_ptr to the log and stays valid
    // after this function has returned.
    return [=](const FillContext& c) {
        log->fills.push_back(name);
        const int first = c.annexure[static_cast<std::size_t>(first_index)];
        int last = first;
        // With annexure starts 4 and 9 the range is 4 to 8. A next start at or before the first
        // leaves the single page 4, and a negative last_index asks for that directly.
        if (last_index >= 0) {
            const int next = c.annexure[static_cast<std::size_t>(last_index)];
            last = next > first ? next - 1 : first;
        }
        for (int s = first; s <= last; ++s) {
            const auto& page = c.pages.at(static_cast<std::size_t>(s));
            // A source page with no copy in the bid is passed over and stays out of fill_sources.
            if (!page)
                continue;
            log->fill_sources[name].push_back(s);
            pdfedit::add_text(c.session, *page, 60, 805, "FILLED ANNEXURE-" + name,
                              {.size = 9, .color = pdfedit::BLUE});
            if (signs && c.sig) {
                mark_signature(c.session, *page, 380, 60, "FILL SIGNED");
                // Drawn for real as well: the signing pass leaves signed pages.
                signatures::add_signature(c.session, *page, c.sig, 380, 60);
            }
        }
    };
}

}  // namespace

fs::path fixture(const std::string& name) {
    static const fs::path dir = [] {
        fs::path d = run_root() / "fixtures";
        fs::create_directories(d);
        return d;
    }();
    const fs::path p = dir / name;
    // A file already written is handed out again, so callers share it and must copy it before
    // changing it.
    if (!fs::exists(p)) {
        auto it = fixtures::fixture_table().find(name);
        if (it == fixtures::fixture_table().end())
            throw std::runtime_error("no fixture named " + name);
        fixtures::save_file(p, it->second());
    }
    return p;
}

fs::path fixture_tree(const std::string& prefix, const std::string& name) {
    const fs::path dir = temp_dir(name);
    for (const auto& [fixture_name, fn] : fixtures::fixture_table()) {
        if (fixture_name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const fs::path written = fixture(fixture_name);
        // Cutting the prefix keeps the folders below it: with "bid/tender/", the fixture
        // "bid/tender/SATNA_BARGAWAN/RFP_BARGAWAN.pdf" lands in "SATNA_BARGAWAN/RFP_BARGAWAN.pdf".
        const fs::path copy = dir / fixture_name.substr(prefix.size());
        fs::create_directories(copy.parent_path());
        fs::copy_file(written, copy, fs::copy_options::overwrite_existing);
    }
    return dir;
}


BidSteps stand_in_steps(const std::shared_ptr<StepLog>& log) {
    BidSteps s;
    // Ranges as the fills take them: Annexure I up to II, VI up to VII,
    // IX up to X; the others one page.
    s.fill_annexure_i = fill(log, "I", 0, 1, true);
    s.fill_annexure_ii = fill(log, "II", 1, -1, true);
    s.fill_annexure_iii = fill(log, "III", 2, -1, true);
    s.fill_annexure_iv = fill(log, "IV", 3, -1, true);
    s.fill_annexure_v = fill(log, "V", 4, -1, true);
    // Signs nothing itself, so signing marks on these pages come from the assembly's own signing.
    // Index 6, the start of VII, serves here just as the end of the range.
    s.fill_annexure_vi = fill(log, "VI", 5, 6, false);
    s.fill_annexure_viii = fill(log, "VIII", 7, -1, true);
    s.fill_annexure_ix = fill(log, "IX", 8, 9, true);
    s.fill_annexure_x = fill(log, "X", 9, -1, true);
    s.rfp_cover_signature_position = [](pdfedit::EditSession&, const pdfedit::PdfPage&,
                                        const signatures::SignatureAsset&) {
        // signing_mark knows the cover by this position and published pages by the one below;
        // neither may be moved alone.
        return signatures::Position{300, 150};
    };
    s.published_page_signature_position = [](pdfedit::EditSession&, const pdfedit::PdfPage&,
                                             const signatures::SignatureAsset&) {
        return signatures::Position{60, 40};
    };
    s.add_signature = [](pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                         const signatures::SignatureAsset&, signatures::Position at) {
        mark_signature(session, page, at.x, at.y, "SIGNATURE " + fmt(at.x) + "," + fmt(at.y));
    };
    s.add_small_initial = [](pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                             const signatures::SignatureAsset&) {
        pdfedit::rect_fill(session, page, {330, 18, 60, 28}, {1.0, 0.9, 0.8});
        pdfedit::add_text(session, page, 334, 28, "INITIAL", {.size = 8, .color = pdfedit::BLUE});
    };
    s.apply_annexure_justified_body = [log](const JustifyRequest& r) {
        log->justified.push_back(r);
        return true;
    };
    s.reference_needs_snippet = [](const std::string&) { return false; };
    s.stamp_unicode_reference = [log](const fs::path&, const fs::path&, const std::string&) {
        return ++log->stamps;
    };
    s.apply_annexure_letterhead = [log](const LetterheadRequest& r) {
        log->letterheads.push_back(r);
        return annexures::LetterheadOutcome{2, ""};
    };
    return s;
}

std::vector<std::string> page_texts(const fs::path& path) {
    const pdf::Document doc = pdf::Document::open(path);
    std::vector<std::string> out;
    for (int i = 0; i < doc.page_count(); ++i)
        out.push_back(doc.page_text(i));
    return out;
}

void save_pages_if_asked(const fs::path& path, const std::string& stem) {
    const char* dir = std::getenv("OVN_ASSEMBLY_SAVE_DIR");
    if (!dir || !*dir)
        return;
    fs::create_directories(dir);
    fs::copy_file(path, fs::path(dir) / (stem + ".pdf"), fs::copy_options::overwrite_existing);
    const pdf::Document doc = pdf::Document::open(path);
    for (int i = 0; i < doc.page_count(); ++i) {
        const pdf::PixmapPtr pix = pdf::render_page(doc, i, 0.5f);
        pdf::write_png(doc.ctx(), pix.get(),
                       fs::path(dir) / (stem + "-" + std::to_string(i + 1) + ".png"));
    }
}

std::string signing_mark(const std::string& text) {
    std::vector<std::string> marks;
    auto has = [&](const char* s) { return text.find(s) != std::string::npos; };
    if (has("FILL SIGNED"))
        marks.emplace_back("fill");
    if (has("SIGNATURE 300.00,150.00"))
        marks.emplace_back("cover");
    if (has("SIGNATURE 60.00,40.00"))
        marks.emplace_back("published");
    // A receipt has no fixed position to look for, so a signature at other coordinates than the
    // two above counts as one. A page that also holds a cover or published signature is therefore
    // not reported as a receipt.
    if (text.find("SIGNATURE ") != std::string::npos && !has("SIGNATURE 300.00,150.00") &&
        !has("SIGNATURE 60.00,40.00"))
        marks.emplace_back("receipt");
    if (has("INITIAL"))
        marks.emplace_back("initial");
    std::string out;
    // Joined in the order of the checks above, so a page signed by a fill and initialled gives
    // "fill+initial".
    for (const std::string& m : marks)
        out += (out.empty() ? "" : "+") + m;
    return out;
}

}  // namespace ovn::assembly::testing
