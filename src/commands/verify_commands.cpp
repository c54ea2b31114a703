#include "commands/bodies.hpp"
#include "commands/game_dir_check.hpp"

#include "rest/parallel_pool.hpp"
#include "rest/verify_build.hpp"

namespace quill::commands {

CommandReply check_client_updates(const CommandContext&, catalogue::Output output, config::Settings settings, bool fastest) {
    if (auto checked = check_game_dir(settings); !checked) return std::unexpected(checked.error());
    // Past the folder check never a failure: a file that cannot be checked is one to fetch.
    return catalogue::to_json(rest::check_client_updates(output, settings, fastest, rest::parallel_pool()));
}

}  // namespace quill::commands
