#pragma once
// A small data folder made for one test: users with cheap password hashes and builds from a few
// bytes, removed with the object.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "accounts/players.hpp"
#include "accounts/users_file.hpp"

namespace quill::test {

class ServerData {
public:
    ServerData() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quill-server-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~ServerData() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ServerData(const ServerData&) = delete;
    ServerData& operator=(const ServerData&) = delete;

    std::filesystem::path data() const { return root_ / "data"; }

    // A player in the data folder's users file, which a test server imports at start. Few
    // iterations: the hash's strength is not under test here.
    server::storage::Player add_user(const std::string& login, const std::string& password, bool lib_access) const {
        std::filesystem::create_directories(data());
        std::vector<server::storage::Player> players;
        if (std::filesystem::exists(server::users_file(data()))) players = server::read_users_file(server::users_file(data())).value();
        auto player = server::new_player(login, password, lib_access, 1000);
        if (!player) throw std::runtime_error(player.error());
        players.push_back(*player);
        if (auto written = server::write_users_file(server::users_file(data()), players); !written) {
            throw std::runtime_error(written.error());
        }
        return *player;
    }

    // A build description with every member but `files`; `change` may alter it before it is saved.
    static Json description(const std::string& id) {
        return Json{{"id", id},
                    {"build", 7},
                    {"dir_name", "Build-" + id},
                    {"main", false},
                    {"title", "Сборка " + id},
                    {"description", "описание"},
                    {"server_status", true},
                    {"space", 12},
                    {"client_servers", Json::array({Json{{"name", "s"}, {"addr", "127.0.0.1"}, {"port", 47900}, {"active", true}}})},
                    {"startup_args", Json{{"jvm", Json::array({"-Xss1M"})}, {"client", Json::array()}}},
                    {"java_dir", "java"},
                    {"class_path", Json::array({"client/client.jar"})},
                    {"main_class", "a.B"},
                    {"verify_components", Json{{"dirs", Json::array({"mods"})}, {"files", Json::array()}}}};
    }

    void write_description(const std::string& file_stem, const Json& description) const {
        write(data() / "builds" / (file_stem + ".json"), description.dump(2));
    }

    void write_build_file(const std::string& id, const std::string& inside, const std::string& bytes) const {
        write(data() / "output" / id / inside, bytes);
    }

    static void write(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path root_;
};

}  // namespace quill::test
