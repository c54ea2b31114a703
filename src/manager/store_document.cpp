#include "manager/store_document.hpp"

#include "common/json.hpp"

namespace quill::manager {

Result<std::string> write_store_document(const StoreDocument& document) {
    try {
        return document.dump(2, ' ', /*ensure_ascii=*/false, StoreDocument::error_handler_t::strict);
    } catch (const StoreDocument::exception& e) {
        return fail(ErrorKind::InvalidData, e.what());
    }
}

Result<StoreDocument> read_store_document(std::string_view text) {
    // Bounded like every document from outside, and its errors never quote the text (it holds
    // what the player asked to keep, a password among it).
    auto parsed = parse_sorted_json(text);
    if (!parsed) return std::unexpected(parsed.error());
    StoreDocument document = std::move(*parsed);
    if (!document.is_object()) return fail(ErrorKind::InvalidData, "expected a JSON object, found " + std::string(document.type_name()));
    return document;
}

}  // namespace quill::manager
