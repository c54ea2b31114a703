#pragma once
// The persistent store's plaintext: one JSON object, members in ascending byte order of their
// names at every depth, indented by two blanks, non-ASCII characters written as they are.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include "common/error.hpp"

namespace quill::manager {

// Objects are std::map based: members are kept in byte order of their names, nested ones too.
using StoreDocument = nlohmann::json;

// The document's text. Fails with the writer's description (a text that is not UTF-8).
Result<std::string> write_store_document(const StoreDocument& document);

// The text as a JSON object. Fails with the parser's description, when the document goes past
// the bounds of every document from outside (common/json.hpp), or when the value is not an object.
Result<StoreDocument> read_store_document(std::string_view text);

}  // namespace quill::manager
