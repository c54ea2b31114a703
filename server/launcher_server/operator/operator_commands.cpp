/*
 * Runs one operator command from the command line and returns the process's exit code. The
 * arguments pass through two sieves: read_settings() takes the server's options, and split_words()
 * sorts what is left into command options and plain words. The reload of builds goes to a running
 * server over its control socket; the other commands open the database themselves, except that
 * add-user without a database edits the development users file. Results go to stdout, problems to
 * stderr.
 */
#include "operator_commands.hpp"

#include <iostream>
#include <optional>

#include "accounts/players.hpp"
#include "accounts/users_file.hpp"
#include "option_number.hpp"
#include "service/control_socket.hpp"
#include "service/open_database.hpp"
#include "storage/schema.hpp"
#include "stream/codec.hpp"

namespace quill::server {
namespace {

// The limit for a single database call, not for a whole command; import-users sets a longer one of
// its own.
constexpr auto kCommandTimeout = std::chrono::seconds(30);

// For a command line that cannot be carried out as written: it shows the usage and gives 2, where
// failed() gives 1, so a script can tell the two apart.
int misuse(const std::string& problem) {
    std::cerr << "launcher-server: " << problem
              << "\nusage: launcher-server players add [--lib-access yes|no] LOGIN   (the password on standard input)"
                 "\n       launcher-server players passwd LOGIN                      (the password on standard input)"
                 "\n       launcher-server players access LOGIN yes|no"
                 "\n       launcher-server players remove|show|sign-out LOGIN"
                 "\n       launcher-server players list [--after LOGIN] [--limit N]"
                 "\n       launcher-server add-user [--lib-access yes|no] LOGIN"
                 "\n       launcher-server import-users FILE"
                 "\n       launcher-server database migrate"
                 "\n       launcher-server builds reload"
                 "\n  each with the database's options: --config FILE, --database sqlite:PATH|postgresql://USER@HOST/NAME,"
                 "\n  --database-password-file FILE, --state DIR\n";
    return 2;
}

int failed(const std::string& problem) {
    std::cerr << "launcher-server: " << problem << '\n';
    return 1;
}

// Counted from the moment of the call. Each storage call asks for a new one, so time spent typing
// a password or hashing it is not taken from the database's share.
storage::Deadline deadline() { return storage::Clock::now() + kCommandTimeout; }

// Takes one line, and a last line without a newline counts too. An empty line yields an empty
// password; nothing is returned only when the input has ended. The carriage return of a Windows
// line ending is dropped, so "secret\r\n" gives "secret".
std::optional<std::string> read_password() {
    std::string password;
    if (!std::getline(std::cin, password)) return std::nullopt;
    if (password.ends_with('\r')) password.pop_back();
    return password;
}

std::optional<bool> yes_or_no(const std::string& text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

void print_player(const storage::Player& player) {
    // Tab-separated, one player a line. The iteration count shows whose hash was made at a lower
    // setting than today's.
    std::cout << player.login << "\t" << stream::uuid_to_string(player.uuid) << "\tlib_access " << (player.lib_access ? "yes" : "no")
              << "\titerations " << player.password.iterations << '\n';
}

// What follows the command: options with a value and the positional words.
struct Words {
    std::vector<std::string> positional;
    // The options stay as text here; the command that uses one checks its value and words the
    // complaint.
    std::optional<std::string> lib_access;
    std::optional<std::string> after;
    std::optional<std::string> limit;
};

// For "list --limit 20" the result is the positional word "list" and a limit of "20". When an
// option is repeated, the last value wins.
Result<Words> split_words(std::span<const std::string> rest) {
    Words words;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const auto& word = rest[i];
        std::optional<std::string>* target = nullptr;
        if (word == "--lib-access") target = &words.lib_access;
        if (word == "--after") target = &words.after;
        if (word == "--limit") target = &words.limit;
        if (target == nullptr) {
            if (word.starts_with("--")) return fail(ErrorKind::InvalidInput, "unknown option " + word);
            words.positional.push_back(word);
            continue;
        }
        // The next word is taken as the value whatever it looks like, even when it starts with two
        // dashes.
        if (i + 1 >= rest.size()) return fail(ErrorKind::InvalidInput, "missing value for " + word);
        *target = rest[++i];
    }
    return words;
}

// add-user in the development setup without a database: the data folder's users file.
int add_to_users_file(const std::filesystem::path& folder, const std::string& login, std::optional<bool> lib_access,
                      std::uint32_t iterations) {
    // Adds the login or, when it is there already, changes it. The whole file is read, altered in
    // memory and written back, so a file that cannot be read ends the command before the players
    // in it could be lost.
    const auto file = users_file(folder);
    std::vector<storage::Player> players;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        auto read = read_users_file(file);
        if (!read) return failed(read.error());
        players = std::move(*read);
    }
    auto password = read_password();
    if (!password) return misuse("no password on standard input");
    auto it = std::ranges::find(players, login, &storage::Player::login);
    const bool created = it == players.end();
    if (created) {
        auto player = new_player(login, *password, lib_access.value_or(false), iterations);
        if (!player) return failed(player.error());
        players.push_back(std::move(*player));
        // push_back may have moved the elements, so the iterator found earlier cannot be used; the
        // new player is the last one.
        it = players.end() - 1;
    } else {
        // An existing player keeps the UUID, and also the library access unless the option was
        // given.
        auto hash = hash_new_password(*password, iterations);
        if (!hash) return failed(hash.error());
        it->password = std::move(*hash);
        if (lib_access) it->lib_access = *lib_access;
    }
    if (auto written = write_users_file(file, players); !written) return failed(written.error());
    std::cout << (created ? "added" : "changed") << " user " << it->login << " (" << stream::uuid_to_string(it->uuid) << ", lib_access "
              << (it->lib_access ? "yes" : "no") << ") in " << file.string() << std::endl;
    return 0;
}

// Carries out one verb on an open database. Storage answers come in two layers: a failed result
// means the database did not do the call, while a false or empty value inside a good one means
// that the player is missing or, for add_player, already there.
int players_command(storage::Storage& storage, const std::string& verb, const Words& words, std::uint32_t iterations) {
    const auto one_login = [&]() -> std::optional<std::string> {
        if (words.positional.size() != 1) return std::nullopt;
        return words.positional.front();
    };
    if (verb == "add" || verb == "add-user") {
        const auto login = one_login();
        if (!login) return misuse(verb + " takes one login");
        // Three states: yes, no and not given. Not given means no for a new player and no change
        // for an existing one.
        std::optional<bool> lib_access;
        if (words.lib_access) {
            lib_access = yes_or_no(*words.lib_access);
            if (!lib_access) return misuse("--lib-access takes yes or no");
        }
        // Checked before the password is read, so that a bad login is reported without waiting for
        // input.
        if (auto problem = login_problem(*login)) return failed(*problem);
        auto password = read_password();
        if (!password) return misuse("no password on standard input");
        auto existing = storage.find_player(*login, deadline());
        if (!existing) return failed(existing.error().message);
        if (*existing) {
            // Here the two verbs part: "add" refuses a login that exists, while "add-user" goes on
            // to change its password.
            if (verb == "add") return failed("the player " + *login + " exists already (players passwd changes a password)");
            auto hash = hash_new_password(*password, iterations);
            if (!hash) return failed(hash.error());
            if (auto r = storage.set_password(*login, *hash, deadline()); !r) return failed(r.error().message);
            if (lib_access) {
                if (auto r = storage.set_lib_access(*login, *lib_access, deadline()); !r) return failed(r.error().message);
            }
            std::cout << "changed player " << *login << std::endl;
            return 0;
        }
        auto player = new_player(*login, *password, lib_access.value_or(false), iterations);
        if (!player) return failed(player.error());
        auto added = storage.add_player(*player, deadline());
        if (!added) return failed(added.error().message);
        // The login was free at the lookup above, but hashing takes time and another process may
        // have added it since; add_player has the last word.
        if (!*added) return failed("the player " + *login + " exists already");
        std::cout << "added player " << player->login << " (" << stream::uuid_to_string(player->uuid) << ", lib_access "
                  << (player->lib_access ? "yes" : "no") << ")" << std::endl;
        return 0;
    }
    if (verb == "passwd") {
        const auto login = one_login();
        if (!login) return misuse("passwd takes one login");
        auto password = read_password();
        if (!password) return misuse("no password on standard input");
        // The hash is made before the database is asked, so an unknown login shows only in the
        // result of set_password.
        auto hash = hash_new_password(*password, iterations);
        if (!hash) return failed(hash.error());
        auto changed = storage.set_password(*login, *hash, deadline());
        if (!changed) return failed(changed.error().message);
        if (!*changed) return failed("no player " + *login);
        std::cout << "changed the password of " << *login << std::endl;
        return 0;
    }
    if (verb == "access") {
        // Here the value is the second positional word, as in "players access ann yes", not the
        // --lib-access option.
        if (words.positional.size() != 2) return misuse("access takes a login and yes or no");
        const auto lib_access = yes_or_no(words.positional[1]);
        if (!lib_access) return misuse("access takes yes or no");
        auto changed = storage.set_lib_access(words.positional[0], *lib_access, deadline());
        if (!changed) return failed(changed.error().message);
        if (!*changed) return failed("no player " + words.positional[0]);
        std::cout << "library access of " << words.positional[0] << ": " << words.positional[1] << std::endl;
        return 0;
    }
    if (verb == "remove" || verb == "show" || verb == "sign-out") {
        const auto login = one_login();
        if (!login) return misuse(verb + " takes one login");
        if (verb == "remove") {
            auto removed = storage.remove_player(*login, deadline());
            if (!removed) return failed(removed.error().message);
            if (!*removed) return failed("no player " + *login);
            std::cout << "removed player " << *login << " and every sign-in of theirs" << std::endl;
            return 0;
        }
        if (verb == "sign-out") {
            // Gives the number of sign-ins ended. Zero is reported as a success, so an unknown
            // login is not told apart from one without sign-ins.
            auto ended = storage.end_sign_ins(*login, deadline());
            if (!ended) return failed(ended.error().message);
            std::cout << "ended " << *ended << " sign-ins of " << *login << std::endl;
            return 0;
        }
        auto player = storage.find_player(*login, deadline());
        if (!player) return failed(player.error().message);
        if (!*player) return failed("no player " + *login);
        print_player(**player);
        return 0;
    }
    if (verb == "list") {
        if (!words.positional.empty()) return misuse("list takes only --after and --limit");
        long limit = 100;
        if (words.limit) {
            // The lower bound of 1 also matters below, where a full page is taken to have a last
            // player.
            const auto parsed = parse_number(*words.limit, 1, 100000);
            if (!parsed) return misuse("--limit takes a number from 1 to 100000");
            limit = *parsed;
        }
        auto players = storage.list_players(words.after.value_or(""), static_cast<std::size_t>(limit), deadline());
        if (!players) return failed(players.error().message);
        for (const auto& player : *players) print_player(player);
        // A full page may have more behind it: with a limit of 100 and exactly 100 players the
        // hint still appears, and the next page is empty. It goes to stderr, which leaves only
        // player lines on stdout.
        if (players->size() == static_cast<std::size_t>(limit)) {
            std::cerr << "more: --after " << players->back().login << '\n';
        }
        return 0;
    }
    return misuse("unknown players command " + verb);
}

}  // namespace

// main() asks this about the first argument before it reads any settings. A command added to
// run_operator_command() must be named here too, or its word is treated as a server option.
bool is_operator_command(const std::string& word) {
    return word == "players" || word == "add-user" || word == "import-users" || word == "database" || word == "builds";
}

// `arguments` must not be empty, as its first word is the command. `development_users` is the
// folder add-user writes to when neither a database nor --data is given.
int run_operator_command(std::span<const std::string> arguments, const Settings& defaults,
                         const std::filesystem::path& development_users) {
    const std::string command = arguments.front();
    std::vector<std::string> rest;
    auto settings = read_settings(arguments.subspan(1), defaults, &rest);
    if (!settings) return misuse(settings.error().message);
    auto words = split_words(rest);
    if (!words) return misuse(words.error().message);

    if (command == "builds") {
        // Comparing the whole list refuses extra words as well as a missing or different one.
        if (words->positional != std::vector<std::string>{"reload"}) return misuse("builds takes reload");
        if (!settings->state) return misuse("builds reload needs the server's state folder (--state or `state`)");
        // The running server does the reload; its state folder is needed because the socket's path
        // is derived from it. The exit code follows the answer's opening word, so a refusal that
        // arrives intact still gives 1.
        auto answer = send_control_command(control_socket_path(*settings->state), "reload");
        if (!answer) return failed(answer.error().message);
        std::cout << *answer << std::endl;
        return answer->starts_with("reloaded") ? 0 : 1;
    }

    auto named = named_database(*settings);
    if (!named) return misuse(named.error().message);
    // No database was named, which is different from the error above. Only add-user has something
    // to do then.
    if (!*named) {
        if (command == "add-user") {
            if (words->positional.size() != 1) return misuse("add-user takes one login");
            std::optional<bool> lib_access;
            if (words->lib_access) {
                lib_access = yes_or_no(*words->lib_access);
                if (!lib_access) return misuse("--lib-access takes yes or no");
            }
            // settings->data may hold just the default, so the raw arguments are searched to learn
            // whether the operator chose a folder.
            const bool data_given = std::ranges::find(arguments, std::string("--data")) != arguments.end();
            return add_to_users_file(data_given ? settings->data : development_users, words->positional.front(), lib_access,
                                     settings->password_iterations.value_or(600000));
        }
        return misuse("name a database: --database sqlite:PATH or postgresql://USER@HOST/NAME, --state DIR, or --config FILE");
    }
    auto storage = open_database(**named, *settings);
    if (!storage) return failed("cannot open the database " + storage::describe(**named) + ": " + storage.error().message);
    // Operator commands hash at the server's count: 600,000 unless configured.
    const std::uint32_t iterations = settings->password_iterations.value_or(600000);

    if (command == "database") {
        if (words->positional != std::vector<std::string>{"migrate"}) return misuse("database takes migrate");
        // Reports the version found after open_database() has returned, next to the one this
        // program knows.
        auto version = (*storage)->schema_version(deadline());
        if (!version) return failed(version.error().message);
        std::cout << "schema version " << *version << " (this server knows " << storage::known_schema_version() << ")" << std::endl;
        return 0;
    }
    if (command == "import-users") {
        if (words->positional.size() != 1) return misuse("import-users takes one file");
        // One deadline covers the whole file rather than each player, hence the ten minutes.
        auto imported = import_users(**storage, words->positional.front(), storage::Clock::now() + std::chrono::minutes(10));
        if (!imported) return failed(imported.error());
        std::cout << "imported " << *imported << " players" << std::endl;
        return 0;
    }
    // This command has no verb among its words, so they are passed on as they are and the login is
    // the only positional one.
    if (command == "add-user") return players_command(**storage, "add-user", *words, iterations);
    if (words->positional.empty()) return misuse("players takes add, passwd, access, remove, list, show or sign-out");
    const std::string verb = words->positional.front();
    // The verb is taken off a copy, so that players_command() counts only the verb's own words:
    // "access ann yes" becomes "ann yes".
    Words after_verb = *words;
    after_verb.positional.erase(after_verb.positional.begin());
    return players_command(**storage, verb, after_verb, iterations);
}

}  // namespace quill::server
