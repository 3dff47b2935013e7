/*
 * Builds the launcher's JSON result by hand and delivers it to a file or to standard output. The
 * message goes through decode_utf8 one character at a time, so each escape is chosen on a whole
 * code point and not on single bytes. The document is complete in memory before output begins.
 */
#include "launcher/status_document.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "app/common/utf8.h"

namespace ovn::launcher {
namespace {

void append_unicode_escape(std::string& out, unsigned value) {
    static const char HEX[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += HEX[(value >> shift) & 0xF];
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const Utf8Char ch = decode_utf8(text, i);
        if (!ch.valid) {
            out += "\\ufffd";
            // The loop moves on by ch.length, so it relies on decode_utf8 reporting at least 1 for
            // an invalid sequence too.
            i += ch.length;
            continue;
        }
        const unsigned cp = ch.code_point;
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            // Escaped, these cannot close a script element when the JSON is embedded in HTML, nor
            // end a line inside an older JavaScript string.
            case '<':
            case '>':
            case '&':
            case 0x2028:
            case 0x2029:
                append_unicode_escape(out, cp);
                break;
            default:
                if (cp < 0x20) {
                    append_unicode_escape(out, cp);
                } else {
                    out.append(text.substr(i, ch.length));
                }
        }
        i += ch.length;
    }
    out += '"';
}

// write may take only part of the data, as pipes often do, so the written prefix is cut off and
// the rest sent again.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string status_document(bool ok, std::string_view message) {
    std::string out = "{\"message\":";
    append_json_string(out, message);
    out += ok ? ",\"ok\":true}" : ",\"ok\":false}";
    return out;
}

void write_status_document(const std::string& out_path, bool ok, std::string_view message) {
    const std::string doc = status_document(ok, message);
    if (out_path.empty()) {
        std::fwrite(doc.data(), 1, doc.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return;
    }
    // Created or truncated in place rather than renamed over: the caller may
    // name a pipe or a device it reads from.
    const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)write_all(fd, doc);
    ::close(fd);
}

}  // namespace ovn::launcher
