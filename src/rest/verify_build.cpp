#include "rest/verify_build.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>

#include "common/utf8_path.hpp"
#include "crypto/md5.hpp"
#include "catalogue/local_path.hpp"
#include "platform/folder.hpp"
#include "rest/folder_chain.hpp"
#include "rest/link_lines.hpp"

namespace quill::rest {
namespace {

// Bytes handed to one read. Larger blocks than the classic 8 KiB cost the same digest and far fewer
// system calls on the launcher's hottest loop.
constexpr std::size_t kReadBlock = 256 * 1024;

// Files one task compares with one buffer and one hasher, set up once for all of them.
constexpr std::size_t kFilesPerTask = 8;

struct Entry {
    const catalogue::FileMeta* meta;
    std::optional<std::string_view> inside;  // nullopt: the name leads outside the game folder
    bool verified;
};

// Whether the file at `inside` below the game folder differs from `meta`: missing, unreadable,
// another size or digest, or at or behind a link (never read through).
bool differs(FolderChain& game, const std::filesystem::path& inside, const catalogue::FileMeta& meta, std::span<std::uint8_t> buffer,
             crypto::Md5Hasher& hasher, LinkLines& links) {
    auto folder = game.open(inside.parent_path());
    if (!folder) {
        links.note(folder.error());
        return true;
    }
    auto file = (*folder)->open_file(inside.filename());
    if (!file) {
        links.note(game.path_of(inside), file.error());
        return true;
    }
    if (!file->is_regular()) return true;
    // A file of another size cannot be the catalogue's: no need to read it.
    if (meta.size < 0 || file->size() != static_cast<std::uint64_t>(meta.size)) return true;
    if (!hasher.begin()) return true;
    while (true) {
        const auto got = file->read(buffer);
        if (!got) return true;
        if (*got == 0) break;
        if (!hasher.update(buffer.first(*got))) return true;
        if (*got < buffer.size()) break;
    }
    const auto digest = hasher.finish();
    return !digest || *digest != meta.md5;
}

catalogue::FileRequest request_of(const catalogue::FileMeta& meta) {
    return catalogue::FileRequest{meta.download_path, std::max<std::int64_t>(meta.size, 0)};
}

}  // namespace

bool is_verified(std::string_view inside, const catalogue::VerifyComponents& parts) {
    const auto first_slash = inside.find('/');
    if (inside.substr(0, first_slash) != "client") return true;
    if (first_slash != std::string_view::npos) {
        const std::string_view after = inside.substr(first_slash + 1);
        const std::string_view second = after.substr(0, after.find('/'));
        if (std::ranges::find(parts.dirs, second) != parts.dirs.end()) return true;
        for (const std::string& file : parts.files) {
            if (after.size() != file.size()) continue;
            if (std::ranges::equal(after, file, [](char a, char b) { return a == (b == '\\' ? '/' : b); })) return true;
        }
    }
    return false;
}

std::vector<catalogue::FileRequest> check_client_updates(const catalogue::Output& output, const config::Settings& settings,
                                                         bool fastest, ParallelPool& pool, std::ostream& errors,
                                                         const std::function<void()>& before_reading) {
    std::vector<const catalogue::FileMeta*> files;
    files.reserve(output.files.size());
    std::unordered_set<std::string_view> seen(output.files.size() * 2);
    for (const catalogue::FileMeta& meta : output.files) {
        if (seen.insert(meta.download_path).second) files.push_back(&meta);
    }

    std::vector<catalogue::FileRequest> needed;
    const std::filesystem::path game_dir = path_from_utf8(settings.game_dir);
    LinkLines links("Check: ");
    const auto root = platform::Folder::open(game_dir);
    if (!root) {  // a fresh installation (or a game folder that is a link, never read through): everything
        links.note(game_dir, root.error());
        links.write(errors);
        needed.reserve(files.size());
        for (const catalogue::FileMeta* meta : files) needed.push_back(request_of(*meta));
        return needed;
    }
    if (fastest) return needed;

    std::vector<std::string_view> names;
    names.reserve(files.size());
    for (const catalogue::FileMeta* meta : files) names.push_back(meta->download_path);
    const auto clashing = catalogue::names_differing_only_in_case(names);
    std::vector<Entry> entries;
    entries.reserve(files.size());
    for (const catalogue::FileMeta* meta : files) {
        // Names that differ only in case are refused like names that lead outside: needed, never read.
        const auto inside = clashing.contains(meta->download_path) ? std::nullopt
                                                                    : catalogue::path_inside_build(output.id, meta->download_path);
        entries.push_back(Entry{meta, inside, !inside || is_verified(*inside, output.verify_components)});
    }
    if (before_reading) before_reading();
    // One flag per entry, written by one task each (bytes, not vector<bool>: no shared words).
    std::vector<std::uint8_t> differs_flags(entries.size(), 0);
    const std::size_t tasks = (entries.size() + kFilesPerTask - 1) / kFilesPerTask;
    pool.for_each_index(tasks, [&](std::size_t task) {
        std::vector<std::uint8_t> buffer(kReadBlock);
        crypto::Md5Hasher hasher;
        FolderChain game(*root, game_dir);
        const std::size_t end = std::min(entries.size(), (task + 1) * kFilesPerTask);
        for (std::size_t i = task * kFilesPerTask; i < end; ++i) {
            const Entry& entry = entries[i];
            if (!entry.verified) continue;
            differs_flags[i] = !entry.inside || differs(game, path_from_utf8(*entry.inside), *entry.meta, buffer, hasher, links);
        }
    });
    links.write(errors);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (differs_flags[i]) needed.push_back(request_of(*entries[i].meta));
    }
    return needed;
}

}  // namespace quill::rest
