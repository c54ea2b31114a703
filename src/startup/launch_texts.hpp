#pragma once
// The build's hidden launch texts (the document's member names, the hand-off channel, the
// starter's path), deciphered for one launch: the launcher and the starter stand-in both use these.

#include <expected>
#include <string>

#include "startup/start_game.hpp"
#include "common/error.hpp"

namespace quill::startup {

Result<LaunchTexts> reveal_launch_texts();

}  // namespace quill::startup
