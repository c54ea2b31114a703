#pragma once
// The catalogue records: JSON from the server and JSON toward the interface, which hands single
// records back to later commands. Written as objects in declared order; read as an object (every
// member required, any order, others ignored) or as an array of the values in declared order.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/json_decode.hpp"

namespace quill::catalogue {

using Md5Digest = std::array<std::uint8_t, 16>;

struct FileMeta {
    std::string download_path;  // "../output/" + build id + "/" + path inside the build
    std::int32_t size = 0;
    Md5Digest md5{};
    std::string name;
    bool operator==(const FileMeta&) const = default;
};

struct ClientServer {
    std::string name;
    std::string addr;
    std::int32_t port = 0;
    bool active = false;
    bool operator==(const ClientServer&) const = default;
};

struct Args {
    std::vector<std::string> jvm;
    std::vector<std::string> client;
    bool operator==(const Args&) const = default;
};

struct VerifyComponents {
    std::vector<std::string> dirs;
    std::vector<std::string> files;
    bool operator==(const VerifyComponents&) const = default;
};

struct Output {
    std::string id;  // one plain folder name: names folders and progress events
    std::int32_t build = 0;
    std::string dir_name;  // one plain folder name
    bool main = false;
    std::string title;
    std::string description;
    bool server_status = false;
    std::vector<FileMeta> files;
    std::int32_t space = 0;
    std::vector<ClientServer> client_servers;
    Args startup_args;
    std::string java_dir;
    std::vector<std::string> class_path;
    std::string main_class;
    VerifyComponents verify_components;
    bool operator==(const Output&) const = default;
};

// One path element that cannot leave its parent folder or name another place on either system:
// not empty, not "." or "..", free of "/", "\", ":" and control characters, not ending in a dot or
// a blank, and no Windows device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, in any
// case, with or without an extension).
bool is_plain_folder_name(std::string_view name);

Json to_json(const FileMeta& v);
Json to_json(const ClientServer& v);
Json to_json(const Args& v);
Json to_json(const VerifyComponents& v);
Json to_json(const Output& v);
Json to_json(const std::vector<Output>& v);

}  // namespace quill::catalogue

namespace quill {

// Exactly 16 numbers from 0 to 255.
template <>
struct JsonDecoder<catalogue::Md5Digest> {
    static Decoded<catalogue::Md5Digest> decode(const Json& v);
};
template <>
struct JsonDecoder<catalogue::FileMeta> {
    static Decoded<catalogue::FileMeta> decode(const Json& v);
};
template <>
struct JsonDecoder<catalogue::ClientServer> {
    static Decoded<catalogue::ClientServer> decode(const Json& v);
};
template <>
struct JsonDecoder<catalogue::Args> {
    static Decoded<catalogue::Args> decode(const Json& v);
};
template <>
struct JsonDecoder<catalogue::VerifyComponents> {
    static Decoded<catalogue::VerifyComponents> decode(const Json& v);
};
// Also refuses an `id` or `dir_name` that is not a plain folder name.
template <>
struct JsonDecoder<catalogue::Output> {
    static Decoded<catalogue::Output> decode(const Json& v);
};

}  // namespace quill
