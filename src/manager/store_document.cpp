#include "manager/store_document.hpp"

namespace quill::manager {

std::expected<std::string, std::string> write_store_document(const StoreDocument& document) {
    try {
        return document.dump(2, ' ', /*ensure_ascii=*/false, StoreDocument::error_handler_t::strict);
    } catch (const StoreDocument::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::expected<StoreDocument, std::string> read_store_document(std::string_view text) {
    StoreDocument document;
    try {
        document = StoreDocument::parse(text);
    } catch (const StoreDocument::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    if (!document.is_object()) return std::unexpected("expected a JSON object, found " + std::string(document.type_name()));
    return document;
}

}  // namespace quill::manager
