/*
 * Writes a download to a randomly named temporary file, hashing as it goes, and gives it the
 * target's name once it passes the checks. The order is create, append for each chunk, then
 * commit. remove_stale_part_files finds leftovers purely by the form of their names, so
 * part_name_for and is_part_file_name must change together.
 */
#include "packet/impl/part_file.hpp"

#include <string>
#include <utility>

#include "common/hex.hpp"
#include "common/utf8_path.hpp"
#include "crypto/md5.hpp"
#include "crypto/random.hpp"
#include "rest/folder_chain.hpp"
#include "rest/tree_walk.hpp"

namespace quill::packet {
namespace {

// A hidden name beside the target that no file of a build is likely to have, and random so that
// two downloads of the same file never share one.
Result<std::filesystem::path> part_name_for(const std::filesystem::path& target) {
    // Six bytes become 12 hex digits, the number is_part_file_name looks for.
    auto random = crypto::random_bytes(6);
    if (!random) return fail(ErrorKind::Other, random.error().message);
    return path_from_utf8("." + utf8_of(target) + "." + to_hex(*random) + ".part");
}

}  // namespace

Result<PartFile> PartFile::create(const platform::Folder& folder, const std::filesystem::path& name) {
    auto part_name = part_name_for(name);
    if (!part_name) return std::unexpected(part_name.error());
    auto file = folder.create_file(*part_name);
    if (!file) return fail("cannot create its part file: ", file.error());
    PartFile part(std::move(*file), name);
    // A hasher that cannot start does not fail the creation; the flag carries the failure to
    // commit, which refuses the file.
    part.digest_ok_ = part.hasher_.begin();
    return part;
}

Result<void> PartFile::append(std::span<const std::uint8_t> bytes) {
    if (auto written = file_.write(bytes); !written) return fail("cannot write its part file: ", written.error());
    // Once false, the flag stays false and the hasher gets no more bytes, since a digest with a
    // gap would be wrong. The append still succeeds, and the failure shows at commit.
    digest_ok_ = digest_ok_ && hasher_.update(bytes);
    return {};
}

Result<Placed> PartFile::commit(const Expected& expected) {
    if (file_.size() != expected.size) {
        return fail(ErrorKind::InvalidData, "it holds " + std::to_string(file_.size()) + " of its " + std::to_string(expected.size) + " bytes");
    }
    // Applies even when md5_decides is false, because the returned Placed value still tells
    // whether the digest matched.
    if (!digest_ok_) return fail(ErrorKind::Library, "cannot take its digest: MD5 is not available");
    auto digest = hasher_.finish();
    if (!digest) return fail("cannot take its digest: ", digest.error());
    const bool same = *digest == expected.md5;
    if (!same && expected.md5_decides) return fail(ErrorKind::InvalidData, "its MD5 differs from the catalogue's");
    if (auto flushed = file_.flush(); !flushed) return fail("cannot flush it: ", flushed.error());
    if (auto placed = file_.place_as(target_, platform::TemporaryFile::LinkThere::Refuse); !placed) {
        return fail("cannot move it into place: ", placed.error());
    }
    return same ? Placed::AsExpected : Placed::OtherDigest;
}

bool is_part_file_name(std::string_view name) {
    constexpr std::string_view kSuffix = ".part";
    constexpr std::size_t kHexDigits = 12;
    // "." + at least one character + "." + the digits + ".part"
    if (name.size() < 1 + 1 + 1 + kHexDigits + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix)) return false;
    // The length check above keeps these subtractions from wrapping. The shortest name that
    // passes, ".a.0123456789ab.part", has 20 characters: the digits start at 20 - 5 - 12 = 3 and
    // the dot before them is at 2.
    const std::string_view digits = name.substr(name.size() - kSuffix.size() - kHexDigits, kHexDigits);
    if (digits.find_first_not_of("0123456789abcdef") != std::string_view::npos) return false;
    return name[name.size() - kSuffix.size() - kHexDigits - 1] == '.';
}

void remove_stale_part_files(const std::filesystem::path& folder) {
    const rest::Tree tree = rest::walk_tree(folder);
    if (!tree.root) return;
    rest::FolderChain chain(*tree.root, folder);
    for (const rest::TreeEntry& entry : tree.others) {
        if (entry.kind != rest::EntryKind::File || !is_part_file_name(utf8_of(entry.relative.filename()))) continue;
        // Best effort: a folder that does not open or a file that cannot be removed is passed
        // over, and the loop goes on.
        if (auto above = chain.open(entry.relative.parent_path())) (void)(*above)->remove(entry.relative.filename(), entry.kind);
    }
}

}  // namespace quill::packet
