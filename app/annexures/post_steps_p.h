#pragma once

// Internal to the post-steps on the written bid file.

#include <filesystem>
#include <string_view>

#include "app/pdf/handles.h"

namespace ovn::annexures::detail {

// A working file beside the output: path + suffix, removed when the guard
// ends unless it has been moved over the output.
class WorkingFile {
public:
    WorkingFile(const std::filesystem::path& output, std::string_view suffix);
    ~WorkingFile();
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    // Saves `doc` here (garbage collection 3, deflate). Throws PdfError.
    void save(pdf_document* doc);
    // Moves the saved file over the output in one rename. Call after the
    // document read from the output is closed. Throws filesystem_error.
    void replace_output();

private:
    std::filesystem::path output_, path_;
    bool moved_ = false;
};

}  // namespace ovn::annexures::detail
