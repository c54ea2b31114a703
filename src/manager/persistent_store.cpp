#include "manager/persistent_store.hpp"

#include <ostream>
#include <system_error>

#include "common/utf8.hpp"
#include "manager/store_document.hpp"
#include "platform/files.hpp"
#include "platform/folder.hpp"
#include "platform/os_error.hpp"

namespace quill::manager {
namespace {

void report(const PersistentStore& store, std::string_view prefix, const std::string& error) {
    if (store.diagnostics) *store.diagnostics << prefix << error << '\n' << std::flush;
}

// Existence as far as the folder lets us see: an entry whose attributes cannot be read is "unknown".
enum class Presence { Missing, Present, Unknown };

Presence presence(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return Presence::Missing;
    return ec ? Presence::Unknown : Presence::Present;
}

// Writes the store. The launcher's folder is opened as itself, never through a link (another
// program of the player's could plant one there for the elevated launcher to write through), and
// the file is replaced within it. Once the new file stands in place the write has happened: a
// folder that could not be flushed after the rename is reported on the diagnostics stream, never as
// a failed write (the caller would take the old value for the current one).
Result<void> write_store_file(const PersistentStore& store, const std::filesystem::path& folder_path,
                              std::span<const std::uint8_t> sealed) {
    auto folder = platform::Folder::open(folder_path);
    if (!folder) return std::unexpected(folder.error());
    std::optional<Error> unflushed;
    auto written = folder->replace_file(kStoreFileName, sealed, store.flush, &unflushed);
    if (written && unflushed) report(store, "store written, its folder not flushed: ", unflushed->message);
    return written;
}

}  // namespace

Result<Json> get_value(const PersistentStore& store, std::string_view name) {
    if (!store.folder) return fail("dont found app dir ", store.folder.error());
    const auto path = *store.folder / kStoreFileName;
    if (presence(path) != Presence::Present) return Json(nullptr);

    auto file = platform::read_whole_file(path);
    if (!file) return fail("fail read file ", file.error());
    auto plaintext = open_store(*file, store.key_source);
    if (!plaintext) return std::unexpected(plaintext.error());
    if (auto bad = utf8_error(*plaintext)) return fail(ErrorKind::InvalidData, "fail convert decrypted data " + *bad);

    auto document = read_store_document(*plaintext);
    if (!document) {
        report(store, "fail parse json ", document.error().message);
        document = StoreDocument::object();
        auto text = write_store_document(*document);
        if (!text) return fail("fail serialize json ", text.error());
        auto sealed = seal_store(*text, store.key_source);
        if (!sealed) return std::unexpected(sealed.error());
        if (auto written = write_store_file(store, *store.folder, *sealed); !written) return fail("fail write json ", written.error());
    }
    const auto member = document->find(name);
    if (member == document->end()) return Json(nullptr);
    return Json(*member);
}

Result<void> set_value(const PersistentStore& store, const std::string& name, const Json& value) {
    if (!store.folder) return fail("not found app dir ", store.folder.error());
    std::error_code ec;
    std::filesystem::create_directories(*store.folder, ec);
    if (ec) return fail(ErrorKind::Os, "not created dir " + platform::os_error_text(ec));
    const auto path = *store.folder / kStoreFileName;

    StoreDocument document = StoreDocument::object();
    if (presence(path) != Presence::Missing) {
        auto file = platform::read_whole_file(path);
        if (!file) return fail("fail read file: ", file.error());
        auto plaintext = open_store(*file, store.key_source);
        if (!plaintext) return std::unexpected(plaintext.error());
        if (auto bad = utf8_error(*plaintext)) return fail(ErrorKind::InvalidData, "fail convert to str: " + *bad);
        auto read = read_store_document(*plaintext);
        if (read) {
            document = std::move(*read);
        } else {
            report(store, "fail parse: ", read.error().message);
        }
    }

    document[name] = StoreDocument(value);
    auto text = write_store_document(document);
    if (!text) return fail("fail serialize json ", text.error());
    // A store its own reader would refuse (past the bounds of a document from outside) would be
    // replaced by an empty one at the next read: it is never written.
    if (auto back = read_store_document(*text); !back) return fail("fail serialize json ", back.error());
    auto sealed = seal_store(*text, store.key_source);
    if (!sealed) return std::unexpected(sealed.error());
    if (auto written = write_store_file(store, *store.folder, *sealed); !written) return fail("fail write file ", written.error());
    return {};
}

}  // namespace quill::manager
