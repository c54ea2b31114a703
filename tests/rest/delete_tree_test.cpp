/*
 * Checks that recursive_delete removes folders, files and links, leaves what links point to alone
 * and carries on past an entry it cannot remove. It answers true when something stayed behind, so
 * EXPECT_FALSE marks the complete deletions. Each test builds its own TempTree, and snapshot shows
 * what is left in it as a map from path to kind and contents.
 */
#include <gtest/gtest.h>

#include "rest/delete_tree.hpp"
#include "rest/temp_tree.hpp"

using namespace quill;
using quill::test::snapshot;
using quill::test::TempTree;
namespace fs = std::filesystem;

namespace {

TEST(RecursiveDelete, RemovesTheTreeButNeverWhatALinkPointsTo) {
    TempTree tree(fs::temp_directory_path(), "delete-all");
    tree.write("game/a/b/f", "f");
    fs::create_directories(tree.root() / "game/empty");
    const fs::path outside = tree.write("outside/keep", "keep");
    if (test::kLinksAndPipes) {
        fs::create_directory_symlink(tree.root() / "outside", tree.root() / "game/a/link-to-folder");
        fs::create_symlink(outside, tree.root() / "game/link-to-file");
    }

    EXPECT_FALSE(rest::recursive_delete(tree.root() / "game"));
    // symlink_status does not follow links, so even a dangling link left under this name would
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree.root() / "game")));
    EXPECT_EQ(snapshot(tree.root()), (std::map<std::string, std::string>{{"outside", "dir"}, {"outside/keep", "file:keep"}}));
    // A single file or link is removed as well.
    EXPECT_FALSE(rest::recursive_delete(outside));
    EXPECT_FALSE(fs::exists(outside));
}

TEST(RecursiveDelete, AMissingPathIsFalse) {
    TempTree tree(fs::temp_directory_path(), "delete-missing");
    EXPECT_FALSE(rest::recursive_delete(tree.root() / "never-there"));
    EXPECT_FALSE(rest::recursive_delete(tree.root() / "never-there/below"));
}

TEST(RecursiveDelete, WhatCannotBeRemovedStaysAndTheRestGoes) {
    TempTree tree(fs::temp_directory_path(), "delete-stuck");
    const fs::path stuck = tree.write("game/a/stuck", "stuck");
    tree.write("game/a/free", "free");
    tree.write("game/b/c", "c");
    tree.write("game/z", "z");
    if (!tree.pin(stuck)) GTEST_SKIP() << "this file system lets no file here be pinned (no immutable attribute, running as root)";

    EXPECT_TRUE(rest::recursive_delete(tree.root() / "game"));
    // The pinned file keeps its parent "a" in place, but its sibling "free" and the entries beside
    // "a" must still go.
    EXPECT_EQ(snapshot(tree.root() / "game"), (std::map<std::string, std::string>{{"a", "dir"}, {"a/stuck", "file:stuck"}}));
}

}  // namespace
