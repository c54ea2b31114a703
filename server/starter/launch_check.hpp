#pragma once
// The starter stand-in's side of the launch payload: back from the payload to the document, and
// the checks a game would rely on.

#include <optional>
#include <string>
#include <string_view>

#include "startup/launch_document.hpp"

namespace quill::server {

// base64 → every bit inverted → bytes reversed → each byte XOR the low 8 bits of its index.
// Nothing for text that is not standard padded base64.
std::optional<std::string> decode_launch_payload(std::string_view payload);

// Nothing when `document` is a JSON object with exactly the five members, the profile an object
// whose `refresh` and `token` are empty; otherwise what is wrong.
std::optional<std::string> launch_document_problem(std::string_view document, const startup::LaunchMemberNames& names);

}  // namespace quill::server
