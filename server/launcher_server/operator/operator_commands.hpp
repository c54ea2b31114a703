#pragma once
// The operator's commands, each run against the database the settings name (--database, the
// configuration file's `database`, or the state folder's SQLite file):
//   players add [--lib-access yes|no] LOGIN     the password as one line on standard input
//   players passwd LOGIN                        the new password on standard input
//   players access LOGIN yes|no
//   players remove LOGIN
//   players list [--after LOGIN] [--limit N]    a page of players in login order
//   players show LOGIN
//   players sign-out LOGIN                      ends every sign-in of the player
//   add-user [--lib-access yes|no] LOGIN        players add, or passwd for an existing login
//   import-users FILE                           the players of a users.json
//   database migrate                            the schema brought up to date
//   builds reload                               the running server reads its builds again
// Passwords never come from the command line, so they show up in no process list or shell history.

#include <filesystem>
#include <span>
#include <string>

#include "service/settings.hpp"

namespace quill::server {

// Whether `word` names one of the commands above.
bool is_operator_command(const std::string& word);

// Runs the command named by arguments[0] with the build's `defaults`; the process's exit code (0
// done, 1 failed, 2 misused). In the development setup without a database, add-user changes the
// users file of --data (default `development_users`), which the server imports at start.
int run_operator_command(std::span<const std::string> arguments, const Settings& defaults,
                         const std::filesystem::path& development_users);

}  // namespace quill::server
