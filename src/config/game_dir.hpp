#pragma once
// Where builds go when the player has not chosen a folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace quill::config {

// The default `Settings::game_dir` as the interface receives it. An absolute configured folder
// stays as it is; an empty or relative one is taken below `launcher_data` (the user's data folder
// joined with the application identifier), so the game never lands in whatever the working folder
// happens to be. When `launcher_data` is unknown the configured text is answered unchanged.
std::string resolve_game_dir(std::string_view configured, const Result<std::filesystem::path>& launcher_data);

}  // namespace quill::config
