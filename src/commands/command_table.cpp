/*
 * Ties the names the interface calls to the functions that do the work. Each row also says where
 * the command runs and which argument names go with it. The dispatcher takes this table by
 * default, finds a row through find_command and reads its `runs` to choose between the calling
 * thread and a task.
 */
#include "commands/command_table.hpp"

#include <vector>

#include "commands/bodies.hpp"

namespace quill::commands {

std::span<const Command> command_table() {
    // Built on the first call and kept until the program ends. Dispatchers hold a span over it and
    // tasks hold pointers to its rows, so it must not grow or change afterwards. The argument
    // names follow the function's parameters after the context: start_game lists output, settings,
    // profile and selectedServerAndPort in that order. A command that may block belongs under
    // Runs::Task, since an inline one holds up the caller of dispatch.
    static const std::vector<Command> table{
        make_command("get_storage_value", Runs::Inline, &get_storage_value, {"name"}),
        make_command("set_storage_value", Runs::Inline, &set_storage_value, {"name", "value"}),
        make_command("get_manager_value", Runs::Inline, &get_manager_value, {"name"}),
        make_command("set_manager_value", Runs::Inline, &set_manager_value, {"name", "value"}),
        make_command("server_is_alive", Runs::Task, &server_is_alive),
        make_command("get_launcher_update", Runs::Task, &get_launcher_update),
        make_command("try_authorize", Runs::Task, &try_authorize, {"username", "password"}),
        make_command("try_refresh", Runs::Task, &try_refresh, {"token"}),
        make_command("try_logout", Runs::Task, &try_logout, {"token"}),
        make_command("get_outputs", Runs::Task, &get_outputs, {"token"}),
        make_command("check_client_updates", Runs::Task, &check_client_updates, {"output", "settings", "fastest"}),
        make_command("client_update", Runs::Task, &client_update, {"output", "settings", "token", "files"}),
        make_command("pause_download", Runs::Task, &pause_download, {"id"}),
        make_command("start_game", Runs::Task, &start_game, {"output", "settings", "profile", "selectedServerAndPort"}),
        make_command("reopen_with_launcher_update", Runs::Task, &reopen_with_launcher_update, {"file"}),
        make_command("get_default_settings", Runs::Task, &get_default_settings),
        make_command("open_folder", Runs::Task, &open_folder, {"path"}),
        make_command("move_from_to", Runs::Task, &move_from_to, {"from", "to"}),
        make_command("recursive_delete", Runs::Task, &recursive_delete, {"path"}),
        make_command("get_available_volume_space", Runs::Task, &get_available_volume_space, {"path"}),
        make_command("get_recommended_ram", Runs::Task, &get_recommended_ram),
        make_command("ping", Runs::Task, &ping, {"servers"}),
        make_command("open_forgot", Runs::Task, &open_forgot),
        make_command("open_reg", Runs::Task, &open_reg),
        make_command("open_discord", Runs::Task, &open_discord),
        make_command("open_vk", Runs::Task, &open_vk),
        make_command("open_website", Runs::Task, &open_website),
        make_command("open_ytube", Runs::Task, &open_ytube),
        make_command("open_profile", Runs::Task, &open_profile),
    };
    return table;
}

// Walks the table from the front, so the first of two equal names would win. The pointer leads
// into the table's own storage and is good only as long as that lives.
const Command* find_command(std::span<const Command> table, std::string_view name) {
    for (const Command& command : table) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace quill::commands
