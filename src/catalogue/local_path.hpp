#pragma once
// Where a catalogue file lives in the build's game folder.

#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

namespace quill::catalogue {

// The path inside the build of `download_path` ("../output/" + id + "/" + path inside the build),
// or nullopt when the name is not of that form or any element of the inside path could lead out
// of the build's folder or name another place: empty, ".", "..", or holding "\", ":" (a drive
// letter, a stream name) or a control character. Nothing named by the server is ever read or
// written outside the game folder: the check and the download open the elements of this path one
// at a time below the game folder.
std::optional<std::string_view> path_inside_build(std::string_view id, std::string_view download_path);

// The names of `names` that another of them equals but for case: Windows holds the two for one
// file, so each would overwrite the other there (and the check would find one of them wrong for
// ever). One catalogue serves both systems, so such names are refused on both, like the names
// path_inside_build refuses. A name listed twice exactly is one name.
std::unordered_set<std::string_view> names_differing_only_in_case(std::span<const std::string_view> names);

}  // namespace quill::catalogue
