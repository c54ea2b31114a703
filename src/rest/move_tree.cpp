#include "rest/move_tree.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/utf8_path.hpp"
#include "platform/disk.hpp"
#include "platform/folder.hpp"
#include "rest/copy_into_place.hpp"
#include "rest/folder_chain.hpp"
#include "rest/link_lines.hpp"
#include "rest/tree_walk.hpp"

namespace quill::rest {
namespace {

namespace fs = std::filesystem;

// Entries one task handles with one chain of open folders on each side: a folder's entries are
// listed together, so consecutive entries mostly share their folders.
constexpr std::size_t kEntriesPerTask = 16;

// The path with symbolic links, ".", ".." and a trailing separator resolved as far as it exists.
std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return std::nullopt;
    return without_trailing_separator(full);
}

// Whether `inner` is `outer` or lies below it, compared by whole components.
bool within(const fs::path& inner, const fs::path& outer) {
    const auto [outer_end, inner_end] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    (void)inner_end;
    return outer_end == outer.end();
}

// Runs `body(first, end, source, target)` on `pool` for the entries [0, count) in tasks of
// kEntriesPerTask, each with chains of its own below the two roots.
template <class Body>
void in_tasks(ParallelPool& pool, std::size_t count, const platform::Folder& source_root, const fs::path& from,
              const platform::Folder& target_root, const fs::path& to, Body body) {
    pool.for_each_index((count + kEntriesPerTask - 1) / kEntriesPerTask, [&](std::size_t task) {
        FolderChain source(source_root, from);
        FolderChain target(target_root, to);
        body(task * kEntriesPerTask, std::min(count, (task + 1) * kEntriesPerTask), source, target);
    });
}

enum class Outcome : std::uint8_t { Moved, Copied, Stayed };

struct EntryMove {
    Outcome outcome = Outcome::Stayed;
    std::string failure;  // the line for the error stream when a copy failed
};

EntryMove move_one(const TreeEntry& entry, const fs::path& to, FolderChain& source, FolderChain& target, LinkLines& links) {
    auto from_folder = source.open(entry.relative.parent_path());
    if (!from_folder) {
        links.note(from_folder.error());
        return {};
    }
    auto to_folder = target.open(entry.relative.parent_path());
    if (!to_folder) {
        links.note(to_folder.error());
        return {};
    }
    const fs::path name = entry.relative.filename();
    switch ((*from_folder)->move(name, entry.kind, **to_folder, name)) {
        case platform::FileMove::Moved:
            return {Outcome::Moved, {}};
        case platform::FileMove::OtherFileSystem:
            if (auto copied = copy_into_place(**from_folder, name, entry.kind, **to_folder, name); !copied) {
                return {Outcome::Stayed, "Move: " + utf8_of(entry.path) + " not copied to " + utf8_of(to / entry.relative) + ": " +
                                             copied.error().message};
            }
            return {Outcome::Copied, {}};
        case platform::FileMove::Link:
            links.note(entry.path, platform::link_refused());
            break;
        case platform::FileMove::Failed:
            break;
    }
    return {};
}

}  // namespace

bool move_from_to(const fs::path& from_path, const fs::path& to_path, ParallelPool& pool, std::ostream& errors,
                  const std::function<void()>& after_walk) {
    const fs::path from = without_trailing_separator(from_path);
    const fs::path to = without_trailing_separator(to_path);
    if (platform::entry_kind(from) == EntryKind::Missing) return false;
    // Moving a folder into itself would chase its own files and, at the clean-up, could remove the
    // very folder everything was moved into.
    const auto from_full = resolved(from);
    const auto to_full = resolved(to);
    if (!from_full || !to_full || within(*to_full, *from_full)) return false;
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return false;
    LinkLines links("Move: ");
    auto target = platform::Folder::open(to);
    if (!target) {
        links.note(to, target.error());
        links.write(errors);
        return false;
    }

    Tree tree = walk_tree(from);
    if (after_walk) after_walk();
    if (auto same = still_walked_root(tree, from); !same) {
        links.note(from, same.error());
        links.write(errors);
        return false;
    }
    // `from` is no folder (a file or a link): there is nothing below it to move.
    if (!tree.root) return true;

    in_tasks(pool, tree.folders.size(), *tree.root, from, *target, to,
             [&](std::size_t first, std::size_t end, FolderChain&, FolderChain& made) {
                 for (std::size_t i = first; i < end; ++i) {
                     if (auto folder = made.open(tree.folders[i].relative, FolderChain::Missing::Make); !folder) {
                         links.note(folder.error());
                     }
                 }
             });
    std::vector<EntryMove> moves(tree.others.size());
    in_tasks(pool, tree.others.size(), *tree.root, from, *target, to,
             [&](std::size_t first, std::size_t end, FolderChain& source, FolderChain& destination) {
                 for (std::size_t i = first; i < end; ++i) moves[i] = move_one(tree.others[i], to, source, destination, links);
             });
    for (const EntryMove& move : moves) {
        if (!move.failure.empty()) errors << (move.failure + "\n") << std::flush;
    }

    FolderChain source(*tree.root, from);
    // Originals of copies go only once the copies are on the disk; if that cannot be made sure of,
    // both stay.
    const auto copied = [](const EntryMove& move) { return move.outcome == Outcome::Copied; };
    if (std::ranges::any_of(moves, copied) && platform::flush_volume(to)) {
        for (std::size_t i = 0; i < moves.size(); ++i) {
            if (!copied(moves[i])) continue;
            const TreeEntry& entry = tree.others[i];
            if (auto folder = source.open(entry.relative.parent_path())) {
                (void)(*folder)->remove(entry.relative.filename(), entry.kind);
            }
        }
    }
    // Deepest folders first; a folder that still holds anything (a file that stayed, something
    // added meanwhile) is not empty and stays with all above it.
    for (auto folder = tree.folders.rbegin(); folder != tree.folders.rend(); ++folder) {
        if (folder->relative.empty()) continue;
        if (auto above = source.open(folder->relative.parent_path())) {
            if (auto removed = (*above)->remove(folder->relative.filename(), EntryKind::Folder); !removed) {
                links.note(folder->path, removed.error());
            }
        }
    }
    source.release();
    tree.root.reset();
    if (auto removed = remove_root(from, EntryKind::Folder); !removed) links.note(from, removed.error());
    links.write(errors);
    return true;
}

}  // namespace quill::rest
