#pragma once
// Where a catalogue file lives in the build's game folder.

#include <optional>
#include <string_view>

namespace quill::catalogue {

// The path inside the build of `download_path` ("../output/" + id + "/" + path inside the build),
// or nullopt when the name is not of that form or any element of the inside path could lead out
// of the build's folder or name another place: empty, ".", "..", or holding "\", ":" (a drive
// letter, a stream name) or a control character. Nothing named by the server is ever read or
// written outside the game folder: the check and the download open the elements of this path one
// at a time below the game folder.
std::optional<std::string_view> path_inside_build(std::string_view id, std::string_view download_path);

}  // namespace quill::catalogue
