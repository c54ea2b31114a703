#include "packet/impl/part_file.hpp"

#include <system_error>
#include <utility>

#include "common/hex.hpp"
#include "common/utf8_path.hpp"
#include "crypto/random.hpp"
#include "platform/files.hpp"
#include "rest/tree_walk.hpp"

namespace quill::packet {
namespace {

Error file_error(const std::string& what, const std::filesystem::path& path, const std::string& detail = {}) {
    std::string message = what + " " + utf8_of(path);
    if (!detail.empty()) message += ": " + detail;
    return Error{ErrorKind::Other, std::move(message)};
}

// A hidden name beside the target that no file of a build is likely to have, and random so that two
// downloads of the same file never share one.
Result<std::filesystem::path> temporary_beside(const std::filesystem::path& target) {
    auto random = crypto::random_bytes(6);
    if (!random) return fail(ErrorKind::Other, random.error().message);
    auto name = target.filename();
    name = path_from_utf8("." + utf8_of(name) + "." + to_hex(*random) + ".part");
    return target.parent_path() / name;
}

}  // namespace

Result<PartFile> PartFile::create(const std::filesystem::path& target) {
    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return std::unexpected(file_error("cannot create the folder of", target, ec.message()));
    }
    auto temporary = temporary_beside(target);
    if (!temporary) return std::unexpected(temporary.error());
    std::ofstream file(*temporary, std::ios::binary | std::ios::trunc);
    if (!file) return std::unexpected(file_error("cannot create", *temporary));
    return PartFile(target, std::move(*temporary), std::move(file));
}

PartFile::PartFile(std::filesystem::path target, std::filesystem::path temporary, std::ofstream file)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)) {}

PartFile::PartFile(PartFile&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {})), file_(std::move(other.file_)) {}

PartFile::~PartFile() {
    if (temporary_.empty()) return;
    file_.close();
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
}

Result<void> PartFile::append(std::span<const std::uint8_t> bytes) {
    file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file_) return std::unexpected(file_error("cannot write", temporary_));
    return {};
}

Result<void> PartFile::commit() {
    file_.close();
    if (!file_) return std::unexpected(file_error("cannot write", temporary_));
    if (auto flushed = platform::flush_file(temporary_); !flushed) {
        return std::unexpected(file_error("cannot flush", temporary_, flushed.error().message));
    }
    if (auto moved = platform::rename_replacing(temporary_, target_); !moved) {
        return std::unexpected(file_error("cannot move into place", target_, moved.error().message));
    }
    temporary_.clear();
    return {};
}

bool is_part_file_name(std::string_view name) {
    constexpr std::string_view kSuffix = ".part";
    constexpr std::size_t kHexDigits = 12;
    // "." + at least one character + "." + the digits + ".part"
    if (name.size() < 1 + 1 + 1 + kHexDigits + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix)) return false;
    const std::string_view digits = name.substr(name.size() - kSuffix.size() - kHexDigits, kHexDigits);
    if (digits.find_first_not_of("0123456789abcdef") != std::string_view::npos) return false;
    return name[name.size() - kSuffix.size() - kHexDigits - 1] == '.';
}

void remove_stale_part_files(const std::filesystem::path& folder) {
    const rest::Tree tree = rest::walk_tree(folder);
    for (const rest::TreeEntry& entry : tree.others) {
        if (entry.kind != rest::EntryKind::File || !is_part_file_name(utf8_of(entry.path.filename()))) continue;
        std::error_code ec;
        std::filesystem::remove(entry.path, ec);
    }
}

}  // namespace quill::packet
