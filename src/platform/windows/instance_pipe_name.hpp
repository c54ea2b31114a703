#pragma once
// The pipe on which the running instance takes a later start's arguments.

#include <filesystem>
#include <string>

namespace quill::platform::windows {

// Named after the user's SID and the (per-user) instance folder: each user's instance has its own,
// and another user's program holding some name cannot stand in for this user's.
std::wstring instance_pipe_name(const std::filesystem::path& folder);

}  // namespace quill::platform::windows
