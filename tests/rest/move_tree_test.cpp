/*
 * Runs rest::move_from_to and rest::copy_into_place on real folders and checks what stands on both
 * sides afterwards. The move tests build a source in a TempTree, move it with a two-worker pool
 * and compare snapshots, whose keys are relative to the folder read, so a source before and a
 * target after can be compared directly. They cover moves within one file system and between two,
 * where contents, mode and time must be carried over. A move that leaves a file behind still
 * returns true, so the trees have to be looked at as well as the result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>

#include "rest/copy_into_place.hpp"
#include "rest/move_tree.hpp"
#include "rest/temp_tree.hpp"

using namespace quill;
using quill::test::snapshot;
using quill::test::TempTree;
namespace fs = std::filesystem;

namespace {

// A small game folder: nested files, an empty folder, and where links can be made a link to a file
// inside and one dangling.
void fill_sample(const TempTree& tree, const fs::path& below) {
    tree.write(below / "top.txt", "top");
    tree.write(below / "a/f1", "one");
    tree.write(below / "a/b/f2", std::string(70000, 'x'));
    tree.write(below / "a/b/empty-file", "");
    fs::create_directories(tree.root() / below / "a/b/empty-folder");
    fs::create_directories(tree.root() / below / "lonely/deeper");
    if (test::kLinksAndPipes) {
        // The relative target is resolved from the link's own folder, so it leads to the moved
        // a/f1 once the whole tree has moved. A snapshot records the text of a link, so a target
        // rewritten on the way would show.
        fs::create_symlink("a/f1", tree.root() / below / "link-to-f1");
        fs::create_symlink("/nonexistent/quill-target", tree.root() / below / "dangling");
    }
}

class MoveTree : public ::testing::Test {
protected:
    // Made anew for each test, since GoogleTest builds a fixture object per test.
    rest::ParallelPool pool{2};
};

TEST_F(MoveTree, MovesEveryEntryAndKeepsEmptyFolders) {
    TempTree tree(fs::temp_directory_path(), "move-all");
    const fs::path from = tree.root() / "from";
    // Neither "new" nor "new/parents" exists yet, so the move has to make the folders above its
    // target.
    const fs::path to = tree.root() / "new/parents/to";
    fill_sample(tree, "from");
    const auto before = snapshot(from);

    EXPECT_TRUE(rest::move_from_to(from, to, pool));
    // symlink_status does not follow links, so this holds only when nothing at all is left at the
    // name, not even a dangling link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(from)));
    EXPECT_EQ(snapshot(to), before);
    if (test::kLinksAndPipes) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(to / "dangling")));  // moved as a link, not followed
    }
}

TEST_F(MoveTree, ReplacesFilesOfTheSameNameAndKeepsOthersAtTheTarget) {
    TempTree tree(fs::temp_directory_path(), "move-replace");
    const fs::path from = tree.root() / "from";
    const fs::path to = tree.root() / "to";
    tree.write("from/a/f1", "new");
    tree.write("to/a/f1", "old");
    tree.write("to/a/kept", "kept");

    EXPECT_TRUE(rest::move_from_to(from, to, pool));
    // Folders are merged, not swapped: a/f1 has the new contents while a/kept, which the source
    // lacks, is still there.
    EXPECT_EQ(snapshot(to), (std::map<std::string, std::string>{{"a", "dir"}, {"a/f1", "file:new"}, {"a/kept", "file:kept"}}));
    EXPECT_FALSE(fs::exists(from));
}

TEST_F(MoveTree, RefusesWithoutTouchingAnything) {
    TempTree tree(fs::temp_directory_path(), "move-refuse");
    const fs::path from = tree.root() / "game";
    fill_sample(tree, "game");
    if (test::kLinksAndPipes) fs::create_directory_symlink(from, tree.root() / "alias");
    // Taken from the root above the source, so a target folder made before the refusal would show
    // as an extra entry, in "to-missing" as much as inside "game".
    const auto before = snapshot(tree.root());
    struct Case {
        fs::path from;
        fs::path to;
    };
    // After the missing source come three spellings of the source itself ("game/a/.." resolves
    // because the sample has a folder "a"), then targets below it, one new and one existing.
    // Moving a folder into itself has no sensible end.
    std::vector<Case> cases{
        {tree.root() / "missing", tree.root() / "to-missing"},  // nothing to move: `to` is not made
        {from, from},
        {from, tree.root() / "game/"},
        {from, tree.root() / "game/a/.."},
        {from, from / "inside/deeper"},
        {from, from / "a"},
    };
    if (test::kLinksAndPipes) {
        // As text this path does not begin with the source's; only resolving the link shows that
        // it is game/inside.
        cases.push_back({from, tree.root() / "alias/inside"});  // through a link to `from`
        cases.push_back({tree.root() / "alias/", from / "x"});
    }
    // One tree and one snapshot serve all cases, since no case may change anything; a case that
    // did would make the later ones fail too.
    for (const auto& c : cases) {
        EXPECT_FALSE(rest::move_from_to(c.from, c.to, pool)) << c.from << " -> " << c.to;
        EXPECT_EQ(snapshot(tree.root()), before) << c.from << " -> " << c.to;
    }
}

TEST_F(MoveTree, AFileThatCannotMoveStaysWithTheFoldersAboveIt) {
    TempTree tree(fs::temp_directory_path(), "move-stuck");
    const fs::path from = tree.root() / "from";
    const fs::path to = tree.root() / "to";
    const fs::path stuck = tree.write("from/a/b/stuck", "stuck");
    tree.write("from/a/b/free", "free");
    tree.write("from/a/other", "other");
    tree.write("from/c/d", "d");
    // Without a working pin the file would simply move and the expectations below would not apply.
    if (!tree.pin(stuck)) GTEST_SKIP() << "this file system lets no file here be pinned (no immutable attribute, running as root)";

    EXPECT_TRUE(rest::move_from_to(from, to, pool));
    // Only the folders on the way to the stuck file remain: "c" was emptied and is gone. "a" and
    // "a/b" stand on both sides, because the target needs them for the files that did move.
    EXPECT_EQ(snapshot(from), (std::map<std::string, std::string>{{"a", "dir"}, {"a/b", "dir"}, {"a/b/stuck", "file:stuck"}}));
    EXPECT_EQ(snapshot(to), (std::map<std::string, std::string>{{"a", "dir"},
                                                                 {"a/b", "dir"},
                                                                 {"a/b/free", "file:free"},
                                                                 {"a/other", "file:other"},
                                                                 {"c", "dir"},
                                                                 {"c/d", "file:d"}}));
}

// Nothing holds the source file here; only the rename is refused. A move that removed originals
// without regard to that refusal would lose the contents, so the file must still be at its old
// place, with "e" around it, while the emptied "e/f" goes.
TEST_F(MoveTree, AFileTheRenameRefusesStaysThoughItCouldBeDeleted) {
    TempTree tree(fs::temp_directory_path(), "move-blocked");
    const fs::path from = tree.root() / "from";
    const fs::path to = tree.root() / "to";
    tree.write("from/e/blocked", "blocked");
    tree.write("from/e/f/free", "free");
    tree.write("to/e/blocked/inner", "inner");  // a folder where the file would go: no rename over it

    EXPECT_TRUE(rest::move_from_to(from, to, pool));
    EXPECT_EQ(snapshot(from), (std::map<std::string, std::string>{{"e", "dir"}, {"e/blocked", "file:blocked"}}));
    EXPECT_EQ(snapshot(to), (std::map<std::string, std::string>{{"e", "dir"},
                                                                 {"e/blocked", "dir"},
                                                                 {"e/blocked/inner", "file:inner"},
                                                                 {"e/f", "dir"},
                                                                 {"e/f/free", "file:free"}}));
}

TEST_F(MoveTree, AcrossFileSystemsFilesAreCopiedCheckedAndTheOriginalsRemoved) {
    const auto memory = test::second_file_system();
    if (!memory) GTEST_SKIP() << "no second file system beside the temporary folder here (/dev/shm on Linux)";
    TempTree source(*memory, "move-across-from");
    TempTree target(fs::temp_directory_path(), "move-across-to");
    const fs::path from = source.root() / "game";
    const fs::path to = target.root() / "game";
    fill_sample(source, "game");
    // Several read blocks of bytes that differ, so a copy that drops or reorders a block shows.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // A fixed seed gives the same bytes on every run. The length, 3145745 bytes, is odd, so with
    // any block of even size the last read ends inside a block.
    std::mt19937 random(7);
    for (char& c : big) c = static_cast<char>(random());
    source.write("game/a/big.bin", big);
    // Set after writing, as the mode has no write permission. Reading stays allowed, which the
    // copy and the snapshot both need.
    fs::permissions(from / "a/big.bin", fs::perms::owner_read | fs::perms::owner_exec);
    // 720 hours back, so the time a fresh copy would get by itself cannot pass for the one carried
    // over.
    const auto old_time = fs::last_write_time(from / "a/f1") - std::chrono::hours(24 * 30);
    fs::last_write_time(from / "a/f1", old_time);
    // A file of the same name already at the target, which the copy must replace just as a rename
    // would; otherwise the snapshots differ at a/f1.
    target.write("game/a/f1", "replaced");
    const auto before = snapshot(from);

    EXPECT_TRUE(rest::move_from_to(from, to, pool));
    EXPECT_FALSE(fs::exists(fs::symlink_status(from)));
    EXPECT_EQ(snapshot(to), before);  // no temporary copies left either
    // Snapshots hold neither modes nor times, so both are checked apart from them.
    EXPECT_EQ(fs::status(to / "a/big.bin").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(fs::last_write_time(to / "a/f1"), old_time);
}

// A file whose copy cannot take its target's place (a folder stands there) stays where it was, and
// why is a line on the error stream; the rest of the move goes on.
TEST_F(MoveTree, AcrossFileSystemsACopyThatFailsStaysAndSaysWhy) {
    const auto memory = test::second_file_system();
    if (!memory) GTEST_SKIP() << "no second file system beside the temporary folder here (/dev/shm on Linux)";
    TempTree source(*memory, "move-refused-from");
    TempTree target(fs::temp_directory_path(), "move-refused-to");
    const fs::path from = source.root() / "game";
    const fs::path to = target.root() / "game";
    source.write("game/stuck", "stays");
    source.write("game/free", "goes");
    target.write("game/stuck/inside", "a folder in the way");

    std::ostringstream errors;
    EXPECT_TRUE(rest::move_from_to(from, to, pool, errors));
    // "free" has left although "stuck" could not, and the source folder itself remains because it
    // still holds a file.
    EXPECT_EQ(snapshot(from), (std::map<std::string, std::string>{{"stuck", "file:stays"}}));
    EXPECT_EQ(snapshot(to), (std::map<std::string, std::string>{
                                {"free", "file:goes"}, {"stuck", "dir"}, {"stuck/inside", "file:a folder in the way"}}));
    // Compared whole, so the failed file gives exactly one line and the one that moved gives none.
    EXPECT_EQ(errors.str(), "Move: " + (from / "stuck").string() + " not copied to " + (to / "stuck").string() +
                                ": the checked copy could not be renamed into place\n");
}

// Each case names an entry, the kind the caller claims to have listed and the name to copy to. The
// third claims a link where a regular file stands, which has to be found out by looking at the
// entry again; the last gets as far as the final rename, which the folder at the target name
// stops.
TEST(CopyIntoPlace, AFailedCopyTellsWhichStepFailedAndLeavesNothingBehind) {
    TempTree tree(fs::temp_directory_path(), "copy-into-place");
    tree.write("file", "contents");
    tree.write("to/in-the-way/inner", "a folder where the copy would go");
    fs::create_directories(tree.root() / "folder");
    auto from = platform::Folder::open(tree.root());
    auto to = platform::Folder::open(tree.root() / "to");
    ASSERT_TRUE(from && to);
    const struct {
        fs::path name;
        platform::EntryKind kind;
        fs::path to_name;
        std::string message_start;
    } cases[]{
        {"folder", platform::EntryKind::Folder, "copy", "neither a file nor a link"},
        {"missing", platform::EntryKind::File, "copy", "changed since it was listed"},
        {"file", platform::EntryKind::Link, "copy", "changed since it was listed"},
        {"file", platform::EntryKind::File, "in-the-way", "the checked copy could not be renamed into place"},
    };
    // The target folder lies below the same root, so one snapshot covers both sides and would show
    // a temporary copy left in either.
    const auto before = snapshot(tree.root());
    for (const auto& c : cases) {
        const auto copied = rest::copy_into_place(*from, c.name, c.kind, *to, c.to_name);
        ASSERT_FALSE(copied) << c.message_start;
        // Only the start is fixed, so a message may go on with details after it.
        EXPECT_TRUE(copied.error().message.starts_with(c.message_start)) << copied.error().message;
        EXPECT_EQ(snapshot(tree.root()), before) << c.message_start;
    }
}

}  // namespace
