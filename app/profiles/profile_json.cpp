/*
 * Turns JSON text into an ordered document and back. parse_json_document sends the text through
 * the library's event parser into LinearBuilder, which keeps a stack of open containers and places
 * each value into the innermost one. A callback that returns false stops the parse, and the caller
 * then gets nothing instead of a partial document.
 */
#include "app/profiles/profile_json.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace ovn::profiles {
namespace {

using Json = nlohmann::ordered_json;

// Builds the document from parser events. Members are appended to the
// object's vector directly (the ordered map's own insert searches linearly);
// a per-object set of keys catches repeated members.
class LinearBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool v) { return add(Json(v)); }
    bool number_integer(number_integer_t v) { return add(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return add(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return add(Json(v)); }
    bool string(string_t& v) { return add(Json(std::move(v))); }
    bool binary(binary_t& v) { return add(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& k) {
        frames_.back().key = std::move(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    Json take() { return std::move(root_); }

private:
    // `value` points into the parent container's storage, or at root_. It stays valid because a
    // parent receives no further member until the child is closed, so its vector cannot reallocate
    // meanwhile.
    struct Frame {
        Json* value;
        std::string key;
        std::unordered_set<std::string> keys;
    };

    // Places `v` where the parser is; gives its address inside the document.
    Json* place(Json&& v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = frames_.back();
        if (f.value->is_array()) {
            auto& arr = f.value->get_ref<Json::array_t&>();
            arr.push_back(std::move(v));
            return &arr.back();
        }
        auto& obj = f.value->get_ref<Json::object_t&>();
        if (f.keys.insert(f.key).second) {
            obj.Json::object_t::Container::emplace_back(f.key, std::move(v));
            return &obj.Json::object_t::Container::back().second;
        }
        // A repeated key: in {"a":1,"b":2,"a":3} the second "a" fails the insert above, and this
        // loop overwrites the first in place, giving {"a":3,"b":2}.
        for (auto& member : obj) {
            if (member.first == f.key) {
                member.second = std::move(v);
                return &member.second;
            }
        }
        return nullptr;  // not reached: the key set and the object agree
    }

    bool add(Json&& v) { return place(std::move(v)) != nullptr; }

    bool open(Json&& container) {
        // Checked before placing: with a limit of 200, the 200th nested container still opens and
        // the 201st stops the parse. Scalars open no frame and do not count.
        if (frames_.size() >= MAX_JSON_DEPTH)
            return false;
        Json* p = place(std::move(container));
        if (!p)
            return false;
        frames_.push_back(Frame{p, {}, {}});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Frame> frames_;
};

}  // namespace

std::optional<nlohmann::ordered_json> parse_json_document(std::string_view text) {
    try {
        LinearBuilder builder;
        // The last argument asks for strict parsing: further text after the end of the document
        // makes it malformed.
        if (!Json::sax_parse(text, &builder, Json::input_format_t::json, true))
            return std::nullopt;
        return builder.take();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// The library's default handler throws on invalid UTF-8; with replace, a record holding such bytes
// can still be written.
std::string dump_json(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace ovn::profiles
