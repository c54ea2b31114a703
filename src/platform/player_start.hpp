#pragma once
// What the launcher starts for the player (the build's starter and so the game, the browser for a
// link, the file manager for a folder: `start_as_player`, `open_link`, `open_folder`) runs with the
// player's own rights, never with the launcher's administrator token. On Windows each start goes
// the way chosen here from the facts of the moment; on Linux the launcher holds no rights beyond
// the player's and always starts directly.

#include <string_view>

namespace quill::platform {

struct PlayerStartFacts {
    // The launcher holds rights the desktop's user does not have (an elevated administrator token).
    bool elevated = false;
    // A desktop shell runs: its process holds the desktop user's own, unelevated token.
    bool shell_window = false;
};

enum class PlayerStartWay {
    Directly,       // the launcher's own rights are the player's: start as any program is started
    UnderTheShell,  // with the shell's process as parent, whose token the program then takes
    Refused,        // nothing holds the player's token: never started with the launcher's instead
};

constexpr PlayerStartWay player_start_way(PlayerStartFacts facts) {
    if (!facts.elevated) return PlayerStartWay::Directly;
    return facts.shell_window ? PlayerStartWay::UnderTheShell : PlayerStartWay::Refused;
}

// The failure text of a refused start.
inline constexpr std::string_view kRefusedPlayerStart =
    "the launcher runs with administrator rights and no desktop shell runs to start programs as the player";

}  // namespace quill::platform
