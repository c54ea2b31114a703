#include "rest/copy_into_place.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/hex.hpp"
#include "crypto/random.hpp"

namespace quill::rest {
namespace {

namespace fs = std::filesystem;

// A name in the target's folder that no other move picks: the target's name plus random letters.
fs::path temporary_name(const fs::path& to_name) {
    const auto random = crypto::random_bytes(8);
    fs::path name = to_name;
    name += ".quill-move-" + (random ? to_hex(*random) : std::string());
    return name;
}

std::unexpected<Error> failed_step(std::string_view step, const Error& error) {
    return fail(error.kind, std::string(step) + ": " + error.message);
}

std::unexpected<Error> differs() { return fail(ErrorKind::InvalidData, "the copy differs from the original"); }

// Made once per thread: a fresh pair per file would cost more than the copy itself.
constexpr std::size_t kBlock = 1 << 20;

// Writes the file `name` of `from` into `copy`, then reads both again and compares every byte.
Result<void> copy_checked(const platform::Folder& from, const fs::path& name, platform::TemporaryFile& copy) {
    auto original = from.open_file(name);
    if (!original) return failed_step("copying", original.error());
    if (!original->is_regular()) return fail(ErrorKind::InvalidData, "changed since it was listed");
    thread_local std::vector<std::uint8_t> block_a(kBlock);
    thread_local std::vector<std::uint8_t> block_b(kBlock);
    for (;;) {
        auto got = original->read(block_a);
        if (!got) return failed_step("copying", got.error());
        if (*got == 0) break;
        if (auto written = copy.write(std::span(block_a).first(*got)); !written) return failed_step("copying", written.error());
    }
    // Kept where possible, as a copy tool would.
    (void)copy.take_times_of(*original);

    auto again = from.open_file(name);
    if (!again) return failed_step("reading the original again", again.error());
    if (again->size() != copy.size()) return differs();
    for (std::uint64_t offset = 0;; offset += kBlock) {
        auto got_a = again->read(block_a);
        auto got_b = copy.read_at(offset, block_b);
        if (!got_a || !got_b || *got_a != *got_b) return differs();
        if (!std::equal(block_a.begin(), block_a.begin() + static_cast<std::ptrdiff_t>(*got_a), block_b.begin())) return differs();
        // Nothing may follow: a file that grew while we read is not the copy we checked.
        if (*got_a < kBlock) return {};
    }
}

Result<void> copy_link(const platform::Folder& from, const fs::path& name, const platform::Folder& to, const fs::path& to_name) {
    auto target = from.read_link(name);
    if (!target) return failed_step("reading the link", target.error());
    const fs::path temporary = temporary_name(to_name);
    if (auto made = to.make_link(temporary, *target); !made) return failed_step("making the link", made.error());
    auto copied = to.read_link(temporary);
    Result<void> checked = !copied ? failed_step("reading the copied link", copied.error()) : *copied != *target ? differs() : Result<void>{};
    if (checked && to.move(temporary, platform::EntryKind::Link, to, to_name) != platform::FileMove::Moved) {
        checked = fail(ErrorKind::Os, "the checked copy could not be renamed into place");
    }
    if (!checked) (void)to.remove(temporary, platform::EntryKind::Link);
    return checked;
}

}  // namespace

Result<void> copy_into_place(const platform::Folder& from, const fs::path& name, platform::EntryKind kind, const platform::Folder& to,
                             const fs::path& to_name) {
    if (kind != platform::EntryKind::File && kind != platform::EntryKind::Link) {
        return fail(ErrorKind::InvalidInput, "neither a file nor a link");
    }
    // Seen again now: a file swapped for a link since the walk is not copied through.
    if (from.kind_of(name) != kind) return fail(ErrorKind::InvalidData, "changed since it was listed");
    if (kind == platform::EntryKind::Link) return copy_link(from, name, to, to_name);
    auto copy = to.create_file(temporary_name(to_name));
    if (!copy) return failed_step("copying", copy.error());
    if (auto checked = copy_checked(from, name, *copy); !checked) return checked;  // the copy goes with `copy`
    if (!copy->place_as(to_name)) return fail(ErrorKind::Os, "the checked copy could not be renamed into place");
    return {};
}

}  // namespace quill::rest
