/*
 * Converts the configuration records to Json and back. Each to_json writes the fields under their
 * member names and calls the overload of any nested record. Each decode hands its name list to
 * record_fields, takes the fields out by index through QUILL_FIELD, and builds the record only
 * when all of them decoded, so a caller gets a complete record or an error. Adding a field means
 * changing the struct, to_json, the name list, the QUILL_FIELD lines and the final initializer
 * together.
 */
#include <array>

#include "config/records.hpp"

namespace quill::config {

// The key texts must match the names in the decoder's kFields, or a written record could not be
// read back.
Json to_json(const Network& v) { return Json{{"auto_update", v.auto_update}, {"range_kb", v.range_kb}}; }

// The nested record is converted first and stored as an object under "network", so Settings needs
// to know nothing of Network's fields.
Json to_json(const Settings& v) {
    return Json{{"game_dir", v.game_dir}, {"ram", v.ram}, {"debug", v.debug}, {"network", to_json(v.network)}};
}

Json to_json(const Client& v) { return Json{{"default_settings", to_json(v.default_settings)}}; }

Json to_json(const Urls& v) {
    return Json{{"forgot_pass", v.forgot_pass}, {"register_acc", v.register_acc}, {"discord", v.discord},
                {"vk", v.vk},                   {"website", v.website},           {"ytube", v.ytube},
                {"profile", v.profile}};
}

Json to_json(const Config& v) { return Json{{"client", to_json(v.client)}, {"urls", to_json(v.urls)}}; }

// Both address strings are written, the informational one too, because the decoder lists both
// names.
Json to_json(const Host& v) {
    return Json{{"addr_to_server", v.addr_to_server}, {"server_address", v.server_address}, {"port", v.port}};
}

Json to_json(const Timeout& v) { return Json{{"connection", v.connection}}; }

Json to_json(const Handshake& v) { return Json{{"magic_value", v.magic_value}}; }

// Gives three nested objects; for instance the port ends up at connection, then port, rather than
// at the top level.
Json to_json(const ProtocolEnv& v) {
    return Json{{"connection", to_json(v.connection)}, {"timeout", to_json(v.timeout)}, {"handshake", to_json(v.handshake)}};
}

}  // namespace quill::config

namespace quill {

// Each decoder names its fields once, in declared order, then decodes them one by one; the first
// failing field ends the decoding with its path.
#define QUILL_FIELD(type, index, name)                                \
    auto name = decode_field<type>(fields->at(index), #name);       \
    if (!name) return std::unexpected(name.error());

// The pattern that the other decoders follow: look up the fields, stop on an error, decode each
// value, then build the aggregate.
Decoded<config::Network> JsonDecoder<config::Network>::decode(const Json& v) {
    // The array size must follow the list: an extra name does not compile, but a missing one
    // leaves an empty name at the end.
    static constexpr std::array<std::string_view, 2> kFields{"auto_update", "range_kb"};
    auto fields = record_fields(v, "struct Network", kFields);
    // This check has to come before the first QUILL_FIELD, since the macro dereferences fields
    // without testing it.
    if (!fields) return std::unexpected(fields.error());
    // The macro declares a local called auto_update and uses the same word as the field's name in
    // decode_field. The index is the position in kFields, so 0 here and 1 for range_kb must change
    // along with that list.
    QUILL_FIELD(bool, 0, auto_update)
    QUILL_FIELD(std::int32_t, 1, range_kb)
    return config::Network{*auto_update, *range_kb};
}

Decoded<config::Settings> JsonDecoder<config::Settings>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 4> kFields{"game_dir", "ram", "debug", "network"};
    auto fields = record_fields(v, "struct Settings", kFields);
    if (!fields) return std::unexpected(fields.error());
    // Scalars and the nested record go through the same macro; only the type argument differs, and
    // config::Network selects the specialization defined above.
    QUILL_FIELD(std::string, 0, game_dir)
    QUILL_FIELD(std::int32_t, 1, ram)
    QUILL_FIELD(bool, 2, debug)
    QUILL_FIELD(config::Network, 3, network)
    return config::Settings{std::move(*game_dir), *ram, *debug, *network};
}

Decoded<config::Client> JsonDecoder<config::Client>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 1> kFields{"default_settings"};
    auto fields = record_fields(v, "struct Client", kFields);
    if (!fields) return std::unexpected(fields.error());
    // An error inside the settings leaves through this return as well, so no Client is built
    // around a partly decoded Settings.
    QUILL_FIELD(config::Settings, 0, default_settings)
    return config::Client{std::move(*default_settings)};
}

Decoded<config::Urls> JsonDecoder<config::Urls>::decode(const Json& v) {
    // Seven names for indexes 0 to 6. As the values are all strings, an index that disagrees with
    // this order would still compile and put, say, the vk text into discord.
    static constexpr std::array<std::string_view, 7> kFields{"forgot_pass", "register_acc", "discord", "vk",
                                                             "website",     "ytube",        "profile"};
    auto fields = record_fields(v, "struct Urls", kFields);
    if (!fields) return std::unexpected(fields.error());
    QUILL_FIELD(std::string, 0, forgot_pass)
    QUILL_FIELD(std::string, 1, register_acc)
    QUILL_FIELD(std::string, 2, discord)
    QUILL_FIELD(std::string, 3, vk)
    QUILL_FIELD(std::string, 4, website)
    QUILL_FIELD(std::string, 5, ytube)
    QUILL_FIELD(std::string, 6, profile)
    return config::Urls{std::move(*forgot_pass), std::move(*register_acc), std::move(*discord), std::move(*vk),
                        std::move(*website),     std::move(*ytube),        std::move(*profile)};
}

Decoded<config::Config> JsonDecoder<config::Config>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 2> kFields{"client", "urls"};
    auto fields = record_fields(v, "struct Config", kFields);
    if (!fields) return std::unexpected(fields.error());
    // The decoded parts are locals that are not needed again, which is why the initializer below
    // can move their strings instead of copying them.
    QUILL_FIELD(config::Client, 0, client)
    QUILL_FIELD(config::Urls, 1, urls)
    return config::Config{std::move(*client), std::move(*urls)};
}

Decoded<config::Host> JsonDecoder<config::Host>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 3> kFields{"addr_to_server", "server_address", "port"};
    auto fields = record_fields(v, "struct Host", kFields);
    if (!fields) return std::unexpected(fields.error());
    // The port is decoded as a plain 32-bit integer; no check for the range 0 to 65535 happens in
    // this function.
    QUILL_FIELD(std::string, 0, addr_to_server)
    QUILL_FIELD(std::string, 1, server_address)
    QUILL_FIELD(std::int32_t, 2, port)
    return config::Host{std::move(*addr_to_server), std::move(*server_address), *port};
}

Decoded<config::Timeout> JsonDecoder<config::Timeout>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 1> kFields{"connection"};
    auto fields = record_fields(v, "struct Timeout", kFields);
    if (!fields) return std::unexpected(fields.error());
    QUILL_FIELD(std::int32_t, 0, connection)
    return config::Timeout{*connection};
}

Decoded<config::Handshake> JsonDecoder<config::Handshake>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 1> kFields{"magic_value"};
    auto fields = record_fields(v, "struct Handshake", kFields);
    if (!fields) return std::unexpected(fields.error());
    QUILL_FIELD(std::int32_t, 0, magic_value)
    return config::Handshake{*magic_value};
}

Decoded<config::ProtocolEnv> JsonDecoder<config::ProtocolEnv>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 3> kFields{"connection", "timeout", "handshake"};
    auto fields = record_fields(v, "struct ProtocolEnv", kFields);
    if (!fields) return std::unexpected(fields.error());
    // The three parts are decoded in turn, so when both connection and timeout are malformed, the
    // error concerns connection. Timeout and Handshake hold just an integer each and are copied,
    // while Host is moved for its strings.
    QUILL_FIELD(config::Host, 0, connection)
    QUILL_FIELD(config::Timeout, 1, timeout)
    QUILL_FIELD(config::Handshake, 2, handshake)
    return config::ProtocolEnv{std::move(*connection), *timeout, *handshake};
}

#undef QUILL_FIELD

}  // namespace quill
