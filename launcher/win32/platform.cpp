// Windows form of the launcher's platform layer (launcher/platform.h); built by
// the Windows package only.
#include "launcher/platform.h"

#include <string>
#include <system_error>

#include <windows.h>

namespace ovn::launcher {
namespace {

// The first call measures the length in UTF-16 units, the second fills the buffer. The byte count
// is passed explicitly, so no terminating null is included in the size. Empty text returns early
// because the function rejects a length of 0.
std::wstring widen(std::string_view text) {
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

}  // namespace

std::filesystem::path self_program_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                    "GetModuleFileNameW");
        // A result equal to the buffer size means the path was cut short, so the buffer doubles
        // (260, 520, 1040) until the path fits.
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

void show_error_box(std::string_view title, std::string_view text) {
    // Text with an embedded null becomes an empty string; MessageBoxW would stop at the null.
    const std::wstring shown =
        text.find('\0') == std::string_view::npos ? widen(text) : std::wstring();
    MessageBoxW(nullptr, shown.c_str(), widen(title).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace ovn::launcher
