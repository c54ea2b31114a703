#include "commands/bodies.hpp"

#include <filesystem>
#include <iostream>

#include "rest/parallel_pool.hpp"
#include "common/utf8_path.hpp"
#include "platform/disk.hpp"
#include "platform/files.hpp"
#include "platform/folder_entries.hpp"
#include "platform/memory.hpp"
#include "platform/process.hpp"
#include "rest/delete_tree.hpp"
#include "rest/move_tree.hpp"
#include "rest/recommended_ram.hpp"

namespace quill::commands {

CommandReply open_folder(const CommandContext&, std::string path) {
    // The opener runs whatever it is handed (a link, a program, a desktop entry, an address), so
    // only a folder on this computer goes to it, and nothing that merely leads to one.
    if (!platform::is_absolute_local_path(path)) return fail(ErrorKind::InvalidInput, "Not a folder on this computer: " + path);
    std::error_code ec;
    const auto folder = path_from_utf8(path);
    // The player asked to see a folder that is yet to be filled: make it, so there is something to show.
    if (platform::entry_kind(folder) == platform::EntryKind::Missing) std::filesystem::create_directories(folder, ec);
    if (platform::entry_kind(folder) != platform::EntryKind::Folder) return fail(ErrorKind::InvalidInput, "Not a folder: " + path);
    // A file manager that cannot be started gives the page no sign, only a line on the error stream.
    if (auto opened = platform::open_folder(path); !opened) {
        std::cerr << ("Folder not opened: " + opened.error().message + "\n") << std::flush;
    }
    return Json(nullptr);
}

// A relative path would land wherever the working folder is, and a share (\\server\share) makes
// the system sign in there with the player's credentials: such a path is one the commands cannot
// use, and they answer as for any other (the move did not start; the folder still stands).
CommandReply move_from_to(const CommandContext&, std::string from, std::string to) {
    if (!platform::is_absolute_local_path(from) || !platform::is_absolute_local_path(to)) return Json(false);
    return Json(rest::move_from_to(path_from_utf8(from), path_from_utf8(to), rest::parallel_pool()));
}

CommandReply recursive_delete(const CommandContext&, std::string path) {
    if (!platform::is_absolute_local_path(path)) return Json(true);
    return Json(rest::recursive_delete(path_from_utf8(path)));
}

CommandReply get_available_volume_space(const CommandContext&, std::string path) {
    return Json(platform::available_space(path_from_utf8(path)).value_or(0));
}

CommandReply get_recommended_ram(const CommandContext&) {
    const auto total = platform::total_physical_memory();
    return Json(rest::recommended_ram_mb(total ? std::optional(*total) : std::nullopt));
}

}  // namespace quill::commands
