/*
 * Plain value records for the configuration, nested in two trees: Config holds Client and Urls,
 * with Settings and its Network below Client, while ProtocolEnv holds Host, Timeout and Handshake.
 * The to_json overloads turn a record into Json, and the JsonDecoder specializations turn Json
 * back into a record or an error. The records are aggregates that the decoders fill by position,
 * so the declared order of the fields matters to the code as well as to the JSON.
 */
#pragma once
// The configuration records. Their JSON form lists the fields in the order declared here.

#include <cstdint>
#include <string>

#include "common/json.hpp"
#include "common/json_decode.hpp"

namespace quill::config {

struct Network {
    // A default-constructed Network has automatic updates off and, with range_kb at 0, no download
    // limit.
    bool auto_update = false;
    std::int32_t range_kb = 0;  // download limit in KiB/s; 0: none
    bool operator==(const Network&) const = default;
};

struct Settings {
    std::string game_dir;
    std::int32_t ram = 0;  // megabytes
    bool debug = false;
    Network network;
    // Compares member by member, Network included, so a field added later takes part in equality
    // without a change here.
    bool operator==(const Settings&) const = default;
};

struct Client {
    Settings default_settings;
    bool operator==(const Client&) const = default;
};

// All members are strings, so swapping two of them still compiles but makes the decoder's
// positional initialization fill the wrong ones.
struct Urls {
    std::string forgot_pass;
    std::string register_acc;
    std::string discord;
    std::string vk;
    std::string website;
    std::string ytube;
    std::string profile;
    bool operator==(const Urls&) const = default;
};

struct Config {
    Client client;
    Urls urls;
    bool operator==(const Config&) const = default;
};

struct Host {
    std::string addr_to_server;  // what the launcher connects to
    std::string server_address;  // informational; not used for connecting
    std::int32_t port = 0;
    bool operator==(const Host&) const = default;
};

struct Timeout {
    std::int32_t connection = 0;  // milliseconds
    bool operator==(const Timeout&) const = default;
};

struct Handshake {
    std::int32_t magic_value = 0;
    bool operator==(const Handshake&) const = default;
};

struct ProtocolEnv {
    Host connection;
    Timeout timeout;
    Handshake handshake;
    bool operator==(const ProtocolEnv&) const = default;
};

// Overload resolution picks the function by record type; the overloads for outer records call
// those for the records they hold.
Json to_json(const Network& v);
Json to_json(const Settings& v);
Json to_json(const Client& v);
Json to_json(const Urls& v);
Json to_json(const Config& v);
Json to_json(const Host& v);
Json to_json(const Timeout& v);
Json to_json(const Handshake& v);
Json to_json(const ProtocolEnv& v);

}  // namespace quill::config

namespace quill {

// An explicit specialization must be declared before its first use, so code that decodes one of
// these records has to include this header first.
template <>
struct JsonDecoder<config::Network> {
    static Decoded<config::Network> decode(const Json& v);
};
template <>
struct JsonDecoder<config::Settings> {
    static Decoded<config::Settings> decode(const Json& v);
};
template <>
struct JsonDecoder<config::Client> {
    static Decoded<config::Client> decode(const Json& v);
};
template <>
struct JsonDecoder<config::Urls> {
    static Decoded<config::Urls> decode(const Json& v);
};
template <>
struct JsonDecoder<config::Config> {
    static Decoded<config::Config> decode(const Json& v);
};
template <>
struct JsonDecoder<config::Host> {
    static Decoded<config::Host> decode(const Json& v);
};
template <>
struct JsonDecoder<config::Timeout> {
    static Decoded<config::Timeout> decode(const Json& v);
};
template <>
struct JsonDecoder<config::Handshake> {
    static Decoded<config::Handshake> decode(const Json& v);
};
template <>
struct JsonDecoder<config::ProtocolEnv> {
    static Decoded<config::ProtocolEnv> decode(const Json& v);
};

}  // namespace quill
