/*
 * Supplies the record decoders with one pointer per declared field, from the object or the array
 * form of a record, and with short value descriptions for error texts. The pointers lead into the
 * value passed in, which must outlive them.
 */
#include "common/json_decode.hpp"

namespace quill {

std::string describe_value(const Json& value) {
    const std::string kind = json_kind(value);
    if (value.is_structured()) return kind;
    std::string shown = value.dump();
    // Counted in bytes: a dump of 41 keeps its first 37 and gains three dots, 40 in all.
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    return kind + " " + shown;
}

Decoded<std::vector<const Json*>> record_fields(const Json& value, std::string_view record,
                                                std::span<const std::string_view> fields) {
    std::vector<const Json*> found;
    found.reserve(fields.size());
    if (value.is_object()) {
        for (const std::string_view field : fields) {
            const auto it = value.find(std::string(field));
            // The nullptr keeps the slot, so index i in the result still means fields[i].
            found.push_back(it == value.end() ? nullptr : &*it);
        }
        return found;
    }
    if (value.is_array()) {
        if (value.size() != fields.size()) {
            return decode_fail("invalid length " + std::to_string(value.size()) + ", expected " + std::string(record) +
                               " with " + std::to_string(fields.size()) + " elements");
        }
        for (const Json& element : value) found.push_back(&element);
        return found;
    }
    return decode_fail("expected " + std::string(record) + " as an object or a list, found " + describe_value(value));
}

}  // namespace quill
