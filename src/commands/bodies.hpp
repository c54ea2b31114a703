#pragma once
// The command bodies, one function per command. Each fetches the process-wide values it needs and
// hands them to the module that does the work.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/command.hpp"
#include "commands/secret_profile.hpp"
#include "commands/secret_text.hpp"
#include "config/records.hpp"
#include "catalogue/records.hpp"
#include "catalogue/file_request.hpp"
#include "server_pinger/server_status.hpp"

namespace quill::commands {

// Session value store (inline).
CommandReply get_storage_value(const CommandContext& context, std::string name);
CommandReply set_storage_value(const CommandContext& context, std::string name, Json value);

// Persistent value store, in the user's application data folder (inline).
CommandReply get_manager_value(const CommandContext& context, std::string name);
CommandReply set_manager_value(const CommandContext& context, std::string name, Json value);

// Launcher server.
CommandReply server_is_alive(const CommandContext& context);
CommandReply get_launcher_update(const CommandContext& context);

// Sign-in and the catalogue.
CommandReply try_authorize(const CommandContext& context, std::string username, SecretText password);
CommandReply try_refresh(const CommandContext& context, SecretText token);
CommandReply try_logout(const CommandContext& context, SecretText token);
CommandReply get_outputs(const CommandContext& context, SecretText token);

// A build's files: which are missing or wrong.
CommandReply check_client_updates(const CommandContext& context, catalogue::Output output, config::Settings settings,
                                  bool fastest);

// Downloading a build's files, and pausing a download (by build id).
CommandReply client_update(const CommandContext& context, catalogue::Output output, config::Settings settings, SecretText token,
                           std::vector<catalogue::FileRequest> files);
CommandReply pause_download(const CommandContext& context, std::string id);

// Starting a build and staying with it until the game ends.
CommandReply start_game(const CommandContext& context, catalogue::Output output, config::Settings settings,
                        PlayerProfileArg profile, std::string selectedServerAndPort);

// Self-replacement with the image get_launcher_update answered.
CommandReply reopen_with_launcher_update(const CommandContext& context, std::vector<std::uint8_t> file);

// Configuration.
CommandReply get_default_settings(const CommandContext& context);

// Files, folders, disk and memory.
CommandReply open_folder(const CommandContext& context, std::string path);
CommandReply move_from_to(const CommandContext& context, std::string from, std::string to);
CommandReply recursive_delete(const CommandContext& context, std::string path);
CommandReply get_available_volume_space(const CommandContext& context, std::string path);
CommandReply get_recommended_ram(const CommandContext& context);

// Game server status.
CommandReply ping(const CommandContext& context, std::vector<server_pinger::ServerAddress> servers);

// Links of the configuration, opened in the user's browser.
CommandReply open_forgot(const CommandContext& context);
CommandReply open_reg(const CommandContext& context);
CommandReply open_discord(const CommandContext& context);
CommandReply open_vk(const CommandContext& context);
CommandReply open_website(const CommandContext& context);
CommandReply open_ytube(const CommandContext& context);
CommandReply open_profile(const CommandContext& context);

}  // namespace quill::commands
