// Work through an open folder (platform/folder.hpp) on both systems: new files never land on what
// stands at their name, temporary files leave nothing behind, and an entry is removed only while it
// is what the caller saw.

#include <gtest/gtest.h>

#include <span>

#include "platform/folder.hpp"
#include "rest/temp_tree.hpp"

using namespace quill;
using quill::test::snapshot;
using quill::test::TempTree;
namespace fs = std::filesystem;

namespace {

// How a call failed, or nothing when it did not.
template <class T>
std::optional<ErrorKind> failure_of(const Result<T>& result) {
    return result ? std::nullopt : std::optional(result.error().kind);
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(Folder, TemporaryFilesArePlacedWholeOrLeaveNothing) {
    TempTree tree(fs::temp_directory_path(), "folder-temporary");
    tree.write("target", "old");
    auto folder = platform::Folder::open(tree.root());
    ASSERT_TRUE(folder) << folder.error().message;
    {
        auto dropped = folder->create_file("dropped.part");
        ASSERT_TRUE(dropped) << dropped.error().message;
        ASSERT_TRUE(dropped->write(bytes_of("never placed")));
        EXPECT_FALSE(folder->create_file("dropped.part"));  // exclusive: nothing is opened twice
    }
    EXPECT_EQ(snapshot(tree.root()), (std::map<std::string, std::string>{{"target", "file:old"}}));

    {
        auto placed = folder->create_file("new.part");
        ASSERT_TRUE(placed);
        ASSERT_TRUE(placed->write(bytes_of("new ")));
        ASSERT_TRUE(placed->write(bytes_of("contents")));
        EXPECT_EQ(placed->size(), 12u);
        std::string back(12, '\0');
        const auto got = placed->read_at(4, std::span(reinterpret_cast<std::uint8_t*>(back.data()), back.size()));
        ASSERT_TRUE(got);
        EXPECT_EQ(back.substr(0, *got), "contents");
        ASSERT_TRUE(placed->flush());
        ASSERT_TRUE(placed->place_as("target"));
    }  // (on Windows the file is shared for writing only once its handle is closed)
    EXPECT_EQ(snapshot(tree.root()), (std::map<std::string, std::string>{{"target", "file:new contents"}}));
}

// Something else standing at a name the walk saw as one kind: removing it as that kind fails and
// leaves it.
TEST(Folder, RemovesAnEntryOnlyWhileItIsWhatWasListed) {
    TempTree tree(fs::temp_directory_path(), "folder-remove");
    tree.write("file", "f");
    tree.write("folder/inner", "i");
    fs::create_directories(tree.root() / "empty");
    auto folder = platform::Folder::open(tree.root());
    ASSERT_TRUE(folder);
    EXPECT_EQ(failure_of(folder->remove("file", platform::EntryKind::Folder)), ErrorKind::InvalidData);
    EXPECT_EQ(failure_of(folder->remove("empty", platform::EntryKind::File)), ErrorKind::InvalidData);
    EXPECT_FALSE(folder->remove("folder", platform::EntryKind::Folder));  // not empty
    EXPECT_FALSE(folder->remove("missing", platform::EntryKind::File));
    EXPECT_EQ(snapshot(tree.root()).size(), 4u);
    EXPECT_TRUE(folder->remove("file", platform::EntryKind::File));
    EXPECT_TRUE(folder->remove("empty", platform::EntryKind::Folder));
    EXPECT_EQ(snapshot(tree.root()), (std::map<std::string, std::string>{{"folder", "dir"}, {"folder/inner", "file:i"}}));
}

// A link to a folder elsewhere (a junction on Windows): never listed into, opened, written into or
// removed through; what it points to stays as it was.
TEST(Folder, AFolderLinkIsSeenAsALinkAndNeverFollowed) {
    TempTree tree(fs::temp_directory_path(), "folder-link");
    tree.write("outside/keep", "keep");
    fs::create_directories(tree.root() / "game");
    if (!test::plant_folder_link(tree.root() / "outside", tree.root() / "game/link")) GTEST_SKIP() << "no folder link can be made here";
    const auto outside = snapshot(tree.root() / "outside");
    auto game = platform::Folder::open(tree.root() / "game");
    ASSERT_TRUE(game);

    const auto listed = game->list();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().kind, platform::EntryKind::Link);
    EXPECT_EQ(game->kind_of("link"), platform::EntryKind::Link);
    EXPECT_EQ(failure_of(game->open_folder("link")), ErrorKind::Link);
    EXPECT_EQ(failure_of(game->make_folder("link")), ErrorKind::Link);
    EXPECT_EQ(failure_of(game->open_file("link")), ErrorKind::Link);
    EXPECT_EQ(failure_of(game->remove("link", platform::EntryKind::Folder)), ErrorKind::Link);
    EXPECT_EQ(game->move("link", platform::EntryKind::Folder, *game, "moved"), platform::FileMove::Link);
    EXPECT_EQ(failure_of(platform::Folder::open(tree.root() / "game/link")), ErrorKind::Link);
    auto placed = game->create_file("placed.part");
    ASSERT_TRUE(placed);
    EXPECT_EQ(failure_of(placed->place_as("link", platform::TemporaryFile::LinkThere::Refuse)), ErrorKind::Link);
    EXPECT_EQ(snapshot(tree.root() / "outside"), outside);
    EXPECT_EQ(platform::entry_kind(tree.root() / "game/link"), platform::EntryKind::Link);
}

#ifndef _WIN32
// A link standing where the store's temporary file goes is removed as itself, and the file it
// points to is never written.
TEST(Folder, ReplaceFileRemovesALinkAtItsTemporaryNameAsItself) {
    TempTree tree(fs::temp_directory_path(), "folder-replace-link");
    const fs::path victim = tree.write("victim", "victim");
    fs::create_directories(tree.root() / "store");
    fs::create_symlink(victim, tree.root() / "store/source.json.tmp");
    auto store = platform::Folder::open(tree.root() / "store");
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->replace_file("source.json", bytes_of("sealed")));
    EXPECT_EQ(snapshot(tree.root()), (std::map<std::string, std::string>{
                                         {"store", "dir"}, {"store/source.json", "file:sealed"}, {"victim", "file:victim"}}));
}
#endif

}  // namespace
