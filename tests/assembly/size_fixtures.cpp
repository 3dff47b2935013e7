/*
 * Prepares input files for the size-control tests, inspects the PDFs they produce and imitates
 * storage that refuses writes. The PDF helpers go through MuPDF: one finds a page's image object,
 * whose number another uses to read its entries and encoded bytes, while renders become plain RGB
 * rows that can be compared by mean difference. The storage helpers either cap file growth for the
 * whole process or run a function in a child process that sees one folder as read-only.
 */
#include "size_fixtures.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <csignal>

#include <cmath>
#include <cstdlib>

#include "app/common/atomic_file.h"
#include "app/pdf/render.h"
#include "fixture_registry.h"
#include "tests/common/temp_folders.h"

namespace ovn::assembly::testing {

namespace fs = std::filesystem;

fs::path temp_dir(const std::string& name) {
    return ovn::testing::fresh_temp_folder("size", name);
}

fs::path write_bytes(const fs::path& path, const std::string& bytes) {
    write_file_atomically(path, bytes);
    return path;
}

fs::path write_fixture(const fs::path& path, const std::string& name) {
    // The table maps a name to a function that builds the bytes; at() throws std::out_of_range for
    // a name that is not registered.
    return write_bytes(path, fixtures::fixture_table().at(name)());
}

std::vector<std::string> working_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        const bool flatten_dir = n.rfind(".ovn_flatten_", 0) == 0;
        const bool publish = n.size() > 16 && n.compare(n.size() - 16, 16, ".flattening.tmp") == 0;
        // A hidden name longer than the 8 characters of ".tmp.pdf", so a visible "x.tmp.pdf" does
        // not count as a pass file.
        const bool pass = n[0] == '.' && n.size() > 8 && n.compare(n.size() - 8, 8, ".tmp.pdf") == 0;
        if (flatten_dir || publish || pass || n.find(".flattening.tmp") != std::string::npos)
            out.push_back(n);
    }
    return out;
}

int page_image_object(const pdf::Document& doc, int page) {
    fz_context* ctx = doc.ctx();
    return pdf::call(ctx, [&](fz_context* c) {
        pdf_obj* p = pdf_lookup_page_obj(c, doc.pdf(), page);
        // Resources may be inherited from a parent page node, so a plain lookup on the page could
        // miss them.
        pdf_obj* res = pdf_dict_get_inheritable(c, p, PDF_NAME(Resources));
        pdf_obj* xo = pdf_dict_get(c, res, PDF_NAME(XObject));
        for (int i = 0; i < pdf_dict_len(c, xo); ++i) {
            pdf_obj* x = pdf_dict_get_val(c, xo, i);
            // Only direct entries are tested, so an image inside a form XObject is not found. The
            // object number comes from the reference itself.
            if (pdf_name_eq(c, pdf_dict_get(c, x, PDF_NAME(Subtype)), PDF_NAME(Image)))
                return pdf_to_num(c, x);
        }
        return 0;
    });
}

ImageInfo image_info(const pdf::Document& doc, int object) {
    fz_context* ctx = doc.ctx();
    ImageInfo info;
    // The new reference is owned and must be released, whereas the objects looked up from it below
    // are borrowed.
    auto obj = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                         return pdf_new_indirect(c, doc.pdf(), object, 0);
                                     }));
    pdf_obj* o = obj.get();
    pdf::call(ctx, [&](fz_context* c) {
        info.width = pdf_dict_get_int(c, o, PDF_NAME(Width));
        info.height = pdf_dict_get_int(c, o, PDF_NAME(Height));
        info.bpc = pdf_dict_get_int(c, o, PDF_NAME(BitsPerComponent));
        pdf_obj* f = pdf_dict_get(c, o, PDF_NAME(Filter));
        // Filter may be a single name or an array; with an array the first filter is reported,
        // which is the first one applied in decoding.
        if (pdf_is_array(c, f))
            f = pdf_array_get(c, f, 0);
        if (pdf_is_name(c, f))
            info.filter = pdf_to_name(c, f);
        pdf_obj* cs = pdf_dict_get(c, o, PDF_NAME(ColorSpace));
        if (pdf_is_array(c, cs))
            cs = pdf_array_get(c, cs, 0);
        if (pdf_is_name(c, cs))
            info.colorspace = pdf_to_name(c, cs);
        info.smask = pdf_to_num(c, pdf_dict_get(c, o, PDF_NAME(SMask)));
    });
    pdf_obj* cs = pdf::call(ctx, [&](fz_context* c) { return pdf_dict_get(c, o, PDF_NAME(ColorSpace)); });
    // An image without a ColorSpace entry, such as a mask, keeps 0 components.
    if (cs) {
        auto loaded = pdf::own<pdf::ColorspacePtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_load_colorspace(c, cs); }));
        info.components = fz_colorspace_n(ctx, loaded.get());
    }
    auto raw = pdf::own<pdf::BufferPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                            return pdf_load_raw_stream_number(c, doc.pdf(), object);
                                        }));
    info.raw = pdf::buffer_to_string(ctx, raw.get());
    return info;
}

Render render(const pdf::Document& doc, int page, float dpi) {
    // PDF units are 1/72 inch, so 144 dpi gives a scale of 2.
    pdf::PixmapPtr pix = pdf::render_page(doc, page, dpi / 72.0f);
    fz_context* ctx = doc.ctx();
    Render r;
    r.width = fz_pixmap_width(ctx, pix.get());
    r.height = fz_pixmap_height(ctx, pix.get());
    const unsigned char* s = fz_pixmap_samples(ctx, pix.get());
    const auto stride = static_cast<size_t>(fz_pixmap_stride(ctx, pix.get()));
    // Rows are copied one by one because the stride may exceed width * 3, and padding bytes would
    // disturb the comparison.
    for (int y = 0; y < r.height; ++y)
        r.rgb.insert(r.rgb.end(), s + static_cast<size_t>(y) * stride,
                     s + static_cast<size_t>(y) * stride + static_cast<size_t>(r.width) * 3);
    return r;
}

double mean_difference(const Render& a, const Render& b) {
    // Empty renders also give 255, so two failed renders cannot pass as equal.
    if (a.width != b.width || a.height != b.height || a.rgb.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

void save_if_asked(const pdf::Document& doc, int page, float dpi, const std::string& name) {
    const char* dir = std::getenv("OVN_SIZE_SAVE_DIR");
    if (!dir || !*dir)
        return;
    pdf::PixmapPtr pix = pdf::render_page(doc, page, dpi / 72.0f);
    pdf::write_png(doc.ctx(), pix.get(), fs::path(dir) / name);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process; once ignored, the write fails with EFBIG and the code
    // under test can handle it.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    // The limit is lifted before the old handler returns, so no write can meet the limit with the
    // default action.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
}

std::optional<std::string> with_read_only_folder(const fs::path& dir,
                                                 const std::function<std::string()>& fn) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        close(fds[0]);
        const std::string d = dir.string();
        std::string out = "\x01";  // no read-only view here
        // The new mount namespace and the private root keep these mounts out of the parent's view.
        // The folder is bound onto itself first because read-only takes effect on a bind mount
        // only through a remount. access() confirms the result before fn runs.
        if (unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(d.c_str(), d.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, d.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0 &&
            access(d.c_str(), W_OK) != 0)
            out = fn();
        [[maybe_unused]] const ssize_t n = write(fds[1], out.data(), out.size());
        close(fds[1]);
        // Skips static destructors and atexit handlers, so clean-up that belongs to the parent
        // process does not run in the child.
        std::quick_exit(0);
    }
    // While the parent holds its own write end open, read() would never report the end of the
    // data.
    close(fds[1]);
    std::string got;
    char buf[4096];
    ssize_t n;
    // Reads to the end before waiting; a child with more output than the pipe holds would
    // otherwise block while the parent waits for it.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A crash is returned as text, so the caller's comparison fails with a reason instead of being
    // skipped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process died (status " + std::to_string(status) + ")";
    if (got == "\x01")
        return std::nullopt;
    return got;
}

}  // namespace ovn::assembly::testing
