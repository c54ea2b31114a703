#include "rest/move_tree.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/utf8_path.hpp"
#include "platform/disk.hpp"
#include "platform/files.hpp"
#include "rest/copy_into_place.hpp"
#include "rest/tree_walk.hpp"

namespace quill::rest {
namespace {

namespace fs = std::filesystem;

// Where an entry `relative` to `from` goes below `to`.
fs::path target_of(const fs::path& to, const fs::path& relative) { return relative.empty() ? to : to / relative; }

// The path with symbolic links, ".", ".." and a trailing separator resolved as far as it exists.
std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return std::nullopt;
    if (!full.has_filename() && full.has_relative_path()) full = full.parent_path();
    return full;
}

// Whether `inner` is `outer` or lies below it, compared by whole components.
bool within(const fs::path& inner, const fs::path& outer) {
    const auto [outer_end, inner_end] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    (void)inner_end;
    return outer_end == outer.end();
}

enum class Outcome : std::uint8_t { Moved, Copied, Stayed };

struct EntryMove {
    Outcome outcome = Outcome::Stayed;
    std::string failure;  // the line for the error stream when a copy failed
};

EntryMove move_one(const TreeEntry& entry, const fs::path& to) {
    const fs::path target = target_of(to, entry.relative);
    switch (platform::move_file(entry.path, target)) {
        case platform::FileMove::Moved:
            return {Outcome::Moved, {}};
        case platform::FileMove::OtherFileSystem:
            if (auto copied = copy_into_place(entry.path, target, entry.kind); !copied) {
                return {Outcome::Stayed, "Move: " + utf8_of(entry.path) + " not copied to " + utf8_of(target) + ": " +
                                             copied.error().message};
            }
            return {Outcome::Copied, {}};
        case platform::FileMove::Failed:
            break;
    }
    return {Outcome::Stayed, {}};
}

}  // namespace

bool move_from_to(const fs::path& from, const fs::path& to, ParallelPool& pool, std::ostream& errors) {
    std::error_code ec;
    if (platform::entry_kind(from) == EntryKind::Missing) return false;
    // Moving a folder into itself would chase its own files and, at the clean-up, could remove the
    // very folder everything was moved into.
    const auto from_full = resolved(from);
    const auto to_full = resolved(to);
    if (!from_full || !to_full || within(*to_full, *from_full)) return false;
    fs::create_directories(to, ec);
    if (ec) return false;

    const Tree tree = walk_tree(from);
    pool.for_each_index(tree.folders.size(), [&](std::size_t i) {
        std::error_code ignored;
        fs::create_directories(target_of(to, tree.folders[i].relative), ignored);
    });
    const std::vector<EntryMove> moves =
        pool.map(tree.others.size(), [&](std::size_t i) { return move_one(tree.others[i], to); });
    for (const EntryMove& move : moves) {
        if (!move.failure.empty()) errors << (move.failure + "\n") << std::flush;
    }

    // Originals of copies go only once the copies are on the disk; if that cannot be made sure of,
    // both stay.
    const auto copied = [](const EntryMove& move) { return move.outcome == Outcome::Copied; };
    if (std::ranges::any_of(moves, copied) && platform::flush_volume(to)) {
        pool.for_each_index(moves.size(), [&](std::size_t i) {
            if (copied(moves[i])) (void)platform::remove_entry(tree.others[i].path, tree.others[i].kind);
        });
    }
    // Deepest folders first; a folder that still holds anything (a file that stayed, something
    // added meanwhile) is not empty and stays with all above it.
    for (auto folder = tree.folders.rbegin(); folder != tree.folders.rend(); ++folder) {
        (void)platform::remove_entry(folder->path, EntryKind::Folder);
    }
    return true;
}

}  // namespace quill::rest
