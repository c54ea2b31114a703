#pragma once
// What the operators' key signs is never bare content: the message begins with a purpose tag and
// names the system the content is for, so that a signature made for one kind of thing (a launcher
// image, a build's file list) or for one system can never stand for another:
//
//   tag length (1 byte) | tag | system length (1 byte) | system | content
//
// Each kind of signed thing has its tag here, and no tag is another's.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quill::crypto {

// A launcher image offered as an update (util/launcher_image.hpp).
inline constexpr std::string_view kLauncherImageTag = "quillstone launcher image";

// The bytes a signature covers. `tag` and `system` (platform/system_name.hpp) are at most 255
// bytes each.
inline std::vector<std::uint8_t> signed_message(std::string_view tag, std::string_view system, std::span<const std::uint8_t> content) {
    std::vector<std::uint8_t> message;
    message.reserve(2 + tag.size() + system.size() + content.size());
    for (const std::string_view part : {tag, system}) {
        message.push_back(static_cast<std::uint8_t>(part.size()));
        message.insert(message.end(), part.begin(), part.end());
    }
    message.insert(message.end(), content.begin(), content.end());
    return message;
}

}  // namespace quill::crypto
