#pragma once

// Shared helpers of the size-control tests: fixture files in a fresh
// folder per test, what a PDF holds, renders to compare.

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/pdf/document.h"

namespace ovn::assembly::testing {

// A fresh empty folder for one test, removed when the program ends.
std::filesystem::path temp_dir(const std::string& name);

// Writes a registered fixture (e.g. "scan/MIXED_PAGES.pdf") or bytes to `path`.
std::filesystem::path write_fixture(const std::filesystem::path& path, const std::string& name);
std::filesystem::path write_bytes(const std::filesystem::path& path, const std::string& bytes);

// Names in `dir` that are working files of size control (".ovn_flatten_*",
// "*.flattening.tmp", ".*.tmp.pdf").
std::vector<std::string> working_files(const std::filesystem::path& dir);

// The image XObject a page draws directly (first in its resources), as
// object number; 0 when none.
int page_image_object(const pdf::Document& doc, int page);

// An image XObject's dictionary entries and raw (still encoded) bytes.
struct ImageInfo {
    int width = 0;
    int height = 0;
    int bpc = 0;
    std::string filter;      // first filter name, "" when none
    std::string colorspace;  // name, or the first name of an array
    int components = 0;      // of the colour space as MuPDF loads it
    int smask = 0;           // object number of /SMask, 0 when none
    std::string raw;
};
ImageInfo image_info(const pdf::Document& doc, int object);

// RGB samples of a page rendered at `dpi`.
struct Render {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};
Render render(const pdf::Document& doc, int page, float dpi);

// Mean absolute difference per sample of two renders of the same size
// (255 when the sizes differ).
double mean_difference(const Render& a, const Render& b);

// Writes a render as PNG when OVN_SIZE_SAVE_DIR is set, to look at.
void save_if_asked(const pdf::Document& doc, int page, float dpi, const std::string& name);

// While it lives, files of this process cannot grow past `bytes` (a
// full disk as the writer sees it: writes fail with EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit();

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// Runs `fn` in a child process that sees `dir` through a read-only bind
// mount and returns what `fn` returned; nothing when the system allows no
// such mount (then the test is skipped).
std::optional<std::string> with_read_only_folder(const std::filesystem::path& dir,
                                                 const std::function<std::string()>& fn);

}  // namespace ovn::assembly::testing
