#include "rest/copy_into_place.hpp"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/hex.hpp"
#include "crypto/random.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"

namespace quill::rest {
namespace {

namespace fs = std::filesystem;

// A name in `to`'s folder that no other move picks: the target's name plus random letters.
fs::path temporary_beside(const fs::path& to) {
    const auto random = crypto::random_bytes(8);
    fs::path name = to.filename();
    name += ".quill-move-" + (random ? to_hex(*random) : std::string());
    return to.parent_path() / name;
}

std::unexpected<Error> fail_os(std::string_view step, const std::error_code& ec) {
    return fail(ErrorKind::Os, std::string(step) + ": " + platform::os_error_text(ec));
}

std::unexpected<Error> differs() { return fail(ErrorKind::InvalidData, "the copy differs from the original"); }

Result<void> same_contents(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const auto size_a = fs::file_size(a, ec);
    if (ec) return fail_os("size of the original", ec);
    const auto size_b = fs::file_size(b, ec);
    if (ec) return fail_os("size of the copy", ec);
    if (size_a != size_b) return differs();
    std::ifstream in_a(a, std::ios::binary);
    std::ifstream in_b(b, std::ios::binary);
    if (!in_a || !in_b) return fail(ErrorKind::Os, "the original or the copy cannot be opened to compare");
    // Made once per thread: a fresh pair per file would cost more than the comparison itself.
    constexpr std::size_t kBlock = 1 << 20;
    thread_local std::vector<char> block_a(kBlock);
    thread_local std::vector<char> block_b(kBlock);
    std::uintmax_t left = size_a;
    while (left > 0) {
        const auto n = static_cast<std::streamsize>(std::min<std::uintmax_t>(left, kBlock));
        if (!in_a.read(block_a.data(), n) || !in_b.read(block_b.data(), n)) return differs();
        if (!std::equal(block_a.begin(), block_a.begin() + n, block_b.begin())) return differs();
        left -= static_cast<std::uintmax_t>(n);
    }
    // Nothing may follow: a file that grew while we read is not the copy we checked.
    if (in_a.peek() != std::ifstream::traits_type::eof() || in_b.peek() != std::ifstream::traits_type::eof()) return differs();
    return {};
}

// Makes the checked copy of `from` at `temporary`; `made` tells whether anything was created there
// (only then is it ours to remove).
Result<void> copy_checked(const fs::path& from, platform::EntryKind kind, const fs::path& temporary, bool& made) {
    std::error_code ec;
    if (kind == platform::EntryKind::Link) {
        const fs::path target = fs::read_symlink(from, ec);
        if (ec) return fail_os("reading the link", ec);
        fs::create_symlink(target, temporary, ec);
        if (ec) return fail_os("making the link", ec);
        made = true;
        const fs::path copied = fs::read_symlink(temporary, ec);
        if (ec) return fail_os("reading the copied link", ec);
        if (copied != target) return differs();
        return {};
    }
    // Fails rather than overwrite, should the temporary name be taken.
    const bool copied = fs::copy_file(from, temporary, fs::copy_options::none, ec);
    made = copied || ec != std::errc::file_exists;
    if (ec) return fail_os("copying", ec);
    if (!copied) return fail(ErrorKind::Os, "copying: nothing was copied");
    const auto modified = fs::last_write_time(from, ec);
    if (!ec) fs::last_write_time(temporary, modified, ec);  // kept where possible, as a copy tool would
    return same_contents(from, temporary);
}

}  // namespace

Result<void> copy_into_place(const fs::path& from, const fs::path& to, platform::EntryKind kind) {
    std::error_code ec;
    if (kind != platform::EntryKind::File && kind != platform::EntryKind::Link) {
        return fail(ErrorKind::InvalidInput, "neither a file nor a link");
    }
    // Seen again now: a file swapped for a link since the walk is not copied through.
    if (platform::entry_kind(from) != kind) return fail(ErrorKind::InvalidData, "changed since it was listed");
    const fs::path temporary = temporary_beside(to);
    bool made = false;
    auto copied = copy_checked(from, kind, temporary, made);
    if (copied && platform::move_file(temporary, to) != platform::FileMove::Moved) {
        copied = fail(ErrorKind::Os, "the checked copy could not be renamed into place");
    }
    if (!copied && made) fs::remove(temporary, ec);
    return copied;
}

}  // namespace quill::rest
