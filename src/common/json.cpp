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
};

// Passes the parser's events on to `Inner` while the document stays within its limits; past them
// it stops the parse. Also keeps the parser's error text, cut before the text it last read.
template <class Inner>
class LimitedSax {
public:
    using number_integer_t = typename Inner::number_integer_t;
    using number_unsigned_t = typename Inner::number_unsigned_t;
    using number_float_t = typename Inner::number_float_t;
    using string_t = typename Inner::string_t;
    using binary_t = typename Inner::binary_t;

    LimitedSax(Inner& inner, const JsonLimits& limits) : inner_(inner), limits_(limits) {}

    bool null() { return counted() && inner_.null(); }
    bool boolean(bool v) { return counted() && inner_.boolean(v); }
    bool number_integer(number_integer_t v) { return counted() && inner_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return counted() && inner_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return counted() && inner_.number_float(v, s); }
    bool string(string_t& v) { return counted() && inner_.string(v); }
    bool binary(binary_t& v) { return counted() && inner_.binary(v); }
    bool key(string_t& k) { return inner_.key(k); }
    bool start_object(std::size_t n) { return opened() && inner_.start_object(n); }
    bool end_object() { return --depth_, inner_.end_object(); }
    bool start_array(std::size_t n) { return opened() && inner_.start_array(n); }
    bool end_array() { return --depth_, inner_.end_array(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // "...; last read: '<text>'" (or "number overflow parsing '<text>'") would echo the
        // document, which may be a page call's password or a stored value: the text stops before.
        std::string what = e.what();
        for (const std::string_view quoted : {"; last read:", " '"}) {
            if (const auto at = what.find(quoted); at != std::string::npos) what.erase(at);
        }
        error_ = std::move(what);
        return false;
    }

    const std::string& error() const { return error_; }

private:
    bool counted() {
        if (++values_ <= limits_.max_values) return true;
        error_ = "the JSON document holds more than " + std::to_string(limits_.max_values) + " values";
        return false;
    }
    bool opened() {
        if (!counted()) return false;
        if (++depth_ <= limits_.max_depth) return true;
        error_ = "the JSON document nests deeper than " + std::to_string(limits_.max_depth) + " levels";
        return false;
    }

    Inner& inner_;
    JsonLimits limits_;
    std::size_t values_ = 0;
    std::size_t depth_ = 0;
    std::string error_;
};

template <class Document, class Inner>
Result<void> run_parse(std::string_view text, Inner& inner, const JsonLimits& limits) {
    LimitedSax<Inner> sax(inner, limits);
    if (Document::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true)) return {};
    return fail(ErrorKind::InvalidData, sax.error().empty() ? std::string("invalid JSON") : sax.error());
}

}  // namespace

Result<ParsedJson> parse_json(std::string_view text, const JsonLimits& limits) {
    ParsedJson parsed;
    DuplicateTrackingSax sax(parsed.value);
    if (auto r = run_parse<Json>(text, sax, limits); !r) return std::unexpected(r.error());
    parsed.duplicates = sax.take_duplicates();
    return parsed;
}

Result<nlohmann::json> parse_sorted_json(std::string_view text, const JsonLimits& limits) {
    nlohmann::json document;
    nlohmann::detail::json_sax_dom_parser<nlohmann::json> sax(document, false);
    if (auto r = run_parse<nlohmann::json>(text, sax, limits); !r) return std::unexpected(r.error());
    return document;
}

Result<Json> parse_json_strict(std::string_view text, const JsonLimits& limits) {
    auto parsed = parse_json(text, limits);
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
