#include "common/json.hpp"

#include <algorithm>
#include <unordered_set>

namespace quill {
namespace {

// Builds the document from the SAX events and notes every member name an object repeats. Objects
// may be large (a peer decides), so both the name check (a hash set per open object) and the
// insertion (appended at the end of the member list once the name is known to be new, where the
// ordered object's own insertion would search its members again) take constant time per member:
// a document of 200,000 members costs as much per member as one of ten.
class DuplicateTrackingSax {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit DuplicateTrackingSax(Json& root) : root_(root) {}

    bool null() { return put(Json(nullptr)), true; }
    bool boolean(bool v) { return put(Json(v)), true; }
    bool number_integer(number_integer_t v) { return put(Json(v)), true; }
    bool number_unsigned(number_unsigned_t v) { return put(Json(v)), true; }
    bool number_float(number_float_t v, const string_t&) { return put(Json(v)), true; }
    bool string(string_t& v) { return put(Json(std::move(v))), true; }
    bool binary(binary_t& v) { return put(Json::binary(std::move(v))), true; }

    bool start_object(std::size_t) {
        Json* made = put(Json::object());
        frames_.push_back(Frame{made, true, {}, {}, 0});
        return true;
    }
    bool key(string_t& k) {
        Frame& top = frames_.back();
        auto& members = top.node->get_ref<Json::object_t&>();
        if (top.keys.insert(k).second) {
            members.emplace_back(k, nullptr);
            member_ = &members.back().second;
        } else {
            JsonPath path = current_path();
            path.push_back(k);
            duplicates_.push_back(std::move(path));
            member_ = &(*top.node)[k];  // the later value wins, as in a plain parse
        }
        top.segment = k;
        return true;
    }
    bool end_object() {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        Json* made = put(Json::array());
        frames_.push_back(Frame{made, false, {}, {}, 0});
        return true;
    }
    bool end_array() {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    const std::string& error() const { return error_; }
    std::vector<JsonPath> take_duplicates() { return std::move(duplicates_); }

private:
    struct Frame {
        Json* node;  // stays put: its parent gains no member or element until this one ends
        bool is_object;
        std::unordered_set<std::string> keys;
        std::string segment;  // current member name, or array index as text
        std::size_t next_index;
    };

    // Places a value where the parse stands: the root, the next element of an array, or the
    // member whose name came last.
    Json* put(Json v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& top = frames_.back();
        if (!top.is_object) {
            top.segment = std::to_string(top.next_index++);
            auto& elements = top.node->get_ref<Json::array_t&>();
            elements.push_back(std::move(v));
            return &elements.back();
        }
        *member_ = std::move(v);
        return member_;
    }
    JsonPath current_path() const {
        JsonPath path;
        // The innermost frame is the object holding the duplicate; its own segment is not part of
        // the path to it.
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i) path.push_back(frames_[i].segment);
        return path;
    }

    Json& root_;
    std::vector<Frame> frames_;
    Json* member_ = nullptr;
    std::vector<JsonPath> duplicates_;
    std::string error_;
};

}  // namespace

Result<ParsedJson> parse_json(std::string_view text) {
    ParsedJson parsed;
    DuplicateTrackingSax sax(parsed.value);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
    if (!ok) return fail(ErrorKind::InvalidData, sax.error().empty() ? std::string("invalid JSON") : sax.error());
    parsed.duplicates = sax.take_duplicates();
    return parsed;
}

Result<Json> parse_json_strict(std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->duplicates.empty()) return fail(ErrorKind::InvalidData, describe_duplicate(parsed->duplicates.front()));
    return std::move(parsed->value);
}

std::string describe_duplicate(const JsonPath& path) {
    std::string text = "duplicate field `" + (path.empty() ? std::string() : path.back()) + "`";
    if (path.size() > 1) {
        text += " at ";
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            if (i) text += '.';
            text += path[i];
        }
    }
    return text;
}

std::string json_kind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer";
        case Json::value_t::number_float: return "floating point";
        case Json::value_t::string: return "string";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

}  // namespace quill
