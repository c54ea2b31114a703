/*
 * Turns catalogue records into JSON and back, and holds the rule for names that may serve as one
 * path element. The writers are field lists in which a nested record goes through the overload for
 * its own type. The decoders match the value against a list of member names with record_fields,
 * then take the results by position, so the name list, the indexes and the order of the struct's
 * members have to stay in step. An Output decodes its nested records through their own decoders,
 * and a failure at any depth leaves no partial record.
 */
#include "catalogue/records.hpp"

#include <algorithm>
#include <array>

#include "common/unicode_upper.hpp"

namespace quill::catalogue {
namespace {

// Windows opens a device for these names in every folder, whatever follows a first dot ("nul.txt",
// "CON.tar.gz") and whatever the case; blanks before that dot count for nothing.
bool is_device_name(std::string_view name) {
    // Without a dot, find gives npos and substr keeps the whole name. With one, "nul .txt" gives
    // "nul ", the loop below cuts the blank, and the upper-cased "NUL" is in the list.
    std::string_view stem = name.substr(0, name.find('.'));
    while (stem.ends_with(' ')) stem.remove_suffix(1);
    const std::string upper = unicode_upper(stem);
    static constexpr std::array<std::string_view, 6> kDevices{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::ranges::find(kDevices, upper) != kDevices.end()) return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
    // COM0-COM9 and LPT0-LPT9, and the superscript ones (¹ ² ³) Windows takes as digits too.
    const std::string_view number = std::string_view(upper).substr(3);
    // The digit has to be all that follows the three letters: "com7.log" leaves "7" and counts as
    // a device, while "COM10" leaves "10" and "COMMON" leaves "MON", which do not. The
    // superscripts take two bytes each in UTF-8, so they are compared as strings and not as one
    // char.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" || number == "\xC2\xB2" ||
           number == "\xC2\xB3";
}

}  // namespace

// path_inside_build applies this to the build id and to each element between slashes, and the
// Output decoder to id and dir_name, so a change here alters what all of them accept.
bool is_plain_folder_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Windows drops a trailing dot or blank ("a." is "a"), and gives device names a meaning of their
    // own: one catalogue serves both systems, so such names are refused on both.
    if (name.ends_with('.') || name.ends_with(' ') || is_device_name(name)) return false;
    // The bytes can be tested without decoding the UTF-8: the single characters refused are ASCII,
    // and the bytes of a longer sequence all lie at 0x80 or above, so none can be mistaken for a
    // slash or a colon.
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative without this cast and fall
        // under the 0x20 test, refusing every name with a non-ASCII letter.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
        // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < name.size()) {
            // U+0085 arrives as C2 85 and is refused; U+00A9 is C2 A9, outside the range, and
            // passes.
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return false;
        }
    }
    return true;
}

// The keys must stay equal to the decoder's kFields: the interface hands records back, and reading
// requires each member.
Json to_json(const FileMeta& v) {
    return Json{{"download_path", v.download_path}, {"size", v.size}, {"md5", v.md5}, {"name", v.name}};
}

Json to_json(const ClientServer& v) {
    return Json{{"name", v.name}, {"addr", v.addr}, {"port", v.port}, {"active", v.active}};
}

Json to_json(const Args& v) { return Json{{"jvm", v.jvm}, {"client", v.client}}; }

Json to_json(const VerifyComponents& v) { return Json{{"dirs", v.dirs}, {"files", v.files}}; }

Json to_json(const Output& v) {
    // Starting from Json::array() makes a build without files go out with an empty array; the loop
    // keeps the order of the list.
    Json files = Json::array();
    for (const FileMeta& file : v.files) files.push_back(to_json(file));
    Json servers = Json::array();
    for (const ClientServer& server : v.client_servers) servers.push_back(to_json(server));
    return Json{{"id", v.id},
                {"build", v.build},
                {"dir_name", v.dir_name},
                {"main", v.main},
                {"title", v.title},
                {"description", v.description},
                {"server_status", v.server_status},
                {"files", std::move(files)},
                {"space", v.space},
                {"client_servers", std::move(servers)},
                {"startup_args", to_json(v.startup_args)},
                {"java_dir", v.java_dir},
                {"class_path", v.class_path},
                {"main_class", v.main_class},
                {"verify_components", to_json(v.verify_components)}};
}

Json to_json(const std::vector<Output>& v) {
    Json out = Json::array();
    for (const Output& output : v) out.push_back(to_json(output));
    return out;
}

}  // namespace quill::catalogue

namespace quill {

// Each decoder names its fields once, in declared order, then decodes them one by one; the first
// failing field ends the decoding with its path.
#define QUILL_FIELD(type, index, name)                          \
    auto name = decode_field<type>(fields->at(index), #name); \
    if (!name) return std::unexpected(name.error());

Decoded<catalogue::Md5Digest> JsonDecoder<catalogue::Md5Digest>::decode(const Json& v) {
    auto bytes = decode_json<std::vector<std::uint8_t>>(v);
    if (!bytes) return std::unexpected(bytes.error());
    catalogue::Md5Digest digest{};
    if (bytes->size() != digest.size()) {
        return decode_fail("expected 16 digest bytes, found " + std::to_string(bytes->size()));
    }
    // The size test above is what keeps this copy within the digest: a longer list would write
    // past its 16 bytes, and a shorter one would leave zeros at the end.
    std::copy(bytes->begin(), bytes->end(), digest.begin());
    return digest;
}

// Any string is accepted as download_path here; whether it stays inside its build is decided by
// path_inside_build, which needs the build id as well.
Decoded<catalogue::FileMeta> JsonDecoder<catalogue::FileMeta>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 4> kFields{"download_path", "size", "md5", "name"};
    auto fields = record_fields(v, "struct FileMeta", kFields);
    if (!fields) return std::unexpected(fields.error());
    // Each use declares a Decoded local named after the member and returns if it holds an error,
    // so the dereferences in the final return are reached only with all values present. That
    // return fills the struct by position: swapping the two strings would still compile.
    QUILL_FIELD(std::string, 0, download_path)
    QUILL_FIELD(std::int32_t, 1, size)
    QUILL_FIELD(catalogue::Md5Digest, 2, md5)
    QUILL_FIELD(std::string, 3, name)
    return catalogue::FileMeta{std::move(*download_path), *size, *md5, std::move(*name)};
}

Decoded<catalogue::ClientServer> JsonDecoder<catalogue::ClientServer>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 4> kFields{"name", "addr", "port", "active"};
    auto fields = record_fields(v, "struct ClientServer", kFields);
    if (!fields) return std::unexpected(fields.error());
    QUILL_FIELD(std::string, 0, name)
    QUILL_FIELD(std::string, 1, addr)
    QUILL_FIELD(std::int32_t, 2, port)
    QUILL_FIELD(bool, 3, active)
    return catalogue::ClientServer{std::move(*name), std::move(*addr), *port, *active};
}

Decoded<catalogue::Args> JsonDecoder<catalogue::Args>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 2> kFields{"jvm", "client"};
    auto fields = record_fields(v, "struct Args", kFields);
    if (!fields) return std::unexpected(fields.error());
    // Both lists have the same type, so only the index and the place in the return keep jvm and
    // client apart.
    QUILL_FIELD(std::vector<std::string>, 0, jvm)
    QUILL_FIELD(std::vector<std::string>, 1, client)
    return catalogue::Args{std::move(*jvm), std::move(*client)};
}

Decoded<catalogue::VerifyComponents> JsonDecoder<catalogue::VerifyComponents>::decode(const Json& v) {
    static constexpr std::array<std::string_view, 2> kFields{"dirs", "files"};
    auto fields = record_fields(v, "struct VerifyComponents", kFields);
    if (!fields) return std::unexpected(fields.error());
    QUILL_FIELD(std::vector<std::string>, 0, dirs)
    QUILL_FIELD(std::vector<std::string>, 1, files)
    return catalogue::VerifyComponents{std::move(*dirs), std::move(*files)};
}

namespace {

// Later code builds folder paths and event names from these two members.
Decoded<std::string> plain_folder_name(Decoded<std::string> name, std::string_view field) {
    // A name that already failed to decode passes through with its own error; only a decoded one
    // is tested.
    if (name && !catalogue::is_plain_folder_name(*name)) {
        return std::unexpected(DecodeError{std::string(field), "expected one plain folder name, found " +
                                                                   describe_value(Json(*name))});
    }
    return name;
}

}  // namespace

Decoded<catalogue::Output> JsonDecoder<catalogue::Output>::decode(const Json& v) {
    // These positions also define the array form of the record, where element 7 is files, so
    // inserting or moving a name changes which arrays can be read.
    static constexpr std::array<std::string_view, 15> kFields{
        "id",    "build",          "dir_name",     "main",     "title",      "description", "server_status",
        "files", "space",          "client_servers", "startup_args", "java_dir", "class_path", "main_class",
        "verify_components"};
    auto fields = record_fields(v, "struct Output", kFields);
    if (!fields) return std::unexpected(fields.error());
    // Written out because QUILL_FIELD has no room for the folder name test; index 0 still refers
    // to kFields.
    auto id = plain_folder_name(decode_field<std::string>(fields->at(0), "id"), "id");
    if (!id) return std::unexpected(id.error());
    QUILL_FIELD(std::int32_t, 1, build)
    auto dir_name = plain_folder_name(decode_field<std::string>(fields->at(2), "dir_name"), "dir_name");
    if (!dir_name) return std::unexpected(dir_name.error());
    // The remaining members need no test beyond their type. Nested records use the decoders above,
    // so one file with a 15-byte md5 fails the whole Output.
    QUILL_FIELD(bool, 3, main)
    QUILL_FIELD(std::string, 4, title)
    QUILL_FIELD(std::string, 5, description)
    QUILL_FIELD(bool, 6, server_status)
    QUILL_FIELD(std::vector<catalogue::FileMeta>, 7, files)
    QUILL_FIELD(std::int32_t, 8, space)
    QUILL_FIELD(std::vector<catalogue::ClientServer>, 9, client_servers)
    QUILL_FIELD(catalogue::Args, 10, startup_args)
    QUILL_FIELD(std::string, 11, java_dir)
    QUILL_FIELD(std::vector<std::string>, 12, class_path)
    QUILL_FIELD(std::string, 13, main_class)
    QUILL_FIELD(catalogue::VerifyComponents, 14, verify_components)
    return catalogue::Output{std::move(*id),          *build,
                          std::move(*dir_name),    *main,
                          std::move(*title),       std::move(*description),
                          *server_status,          std::move(*files),
                          *space,                  std::move(*client_servers),
                          std::move(*startup_args), std::move(*java_dir),
                          std::move(*class_path),  std::move(*main_class),
                          std::move(*verify_components)};
}

#undef QUILL_FIELD

}  // namespace quill
