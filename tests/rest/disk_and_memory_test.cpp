/*
 * Checks the memory suggested for a given total, the free space reported for a path and the drive
 * name taken from a path's text. The memory and drive tests use fixed inputs, while the space test
 * compares live figures through expect_space_of.
 */
#include <gtest/gtest.h>

#include "platform/disk.hpp"
#include "rest/recommended_ram.hpp"
#include "rest/temp_tree.hpp"

using namespace quill;
using quill::test::TempTree;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

TEST(RecommendedRam, ThirtyPercentOfTheWholeMegabytesWithinBounds) {
    struct Case {
        std::optional<std::uint64_t> total;
        std::uint64_t megabytes;
    };
    // The bounds are 2048 and 6144: 4 GiB gives 4096 * 0.3 = 1228.8, raised to 2048, and 32 GiB
    // gives 9830.4, cut to 6144. The last row, 20480 megabytes, is where the share reaches the
    // upper bound exactly.
    const std::vector<Case> cases{
        {4 * kGiB, 2048},
        {8 * kGiB, 2457},        // 8192 * 0.3 = 2457.6, rounded down
        {16 * kGiB, 4915},
        {32 * kGiB, 6144},
        {std::nullopt, 2048},    // the total could not be read
        {0, 2048},
        {8 * kGiB - 1, 2457},    // 8191 whole megabytes: 2457.3
        {20480ull * 1048576, 6144},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rest::recommended_ram_mb(c.total), c.megabytes) << (c.total ? std::to_string(*c.total) : "unknown");
    }
}

// Free space as the system's own query tells it for `existing`, read until two readings around
// `measure` agree, since other programs may write to the same disk meanwhile.
void expect_space_of(const fs::path& existing, const std::function<std::uint64_t()>& measure) {
    const auto free_bytes = [&] {
        const auto bytes = test::system_free_bytes(existing);
        EXPECT_TRUE(bytes) << existing;
        return bytes.value_or(0);
    };
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto before = free_bytes();
        const auto measured = measure();
        if (before == measured && measured == free_bytes()) {
            // Failed readings arrive as 0 on both sides and would agree, so a match alone is not
            // enough.
            EXPECT_GT(measured, 0u);
            return;
        }
    }
    ADD_FAILURE() << "the measured free space never matched the system's answer for " << existing;
}

TEST(AvailableSpace, OfAPathOrTheNearestFolderThatExists) {
    TempTree tree(fs::temp_directory_path(), "space");
    const fs::path file = tree.write("file", "x");
    // The last path has a file for its parent, so the nearest folder that exists is again the
    // root.
    for (const fs::path& path : {tree.root(), tree.root() / "not/yet/made", file / "below-a-file"}) {
        expect_space_of(tree.root(), [&] { return platform::available_space(path).value_or(0); });
    }
}

TEST(AvailableSpace, WindowsVolumeNameIsTheDriveOrEmpty) {
    EXPECT_EQ(platform::drive_volume_name("C:\\Games\\Quill"), "C:");
    EXPECT_EQ(platform::drive_volume_name("D:"), "D:");
    EXPECT_EQ(platform::drive_volume_name("games"), "");
    EXPECT_EQ(platform::drive_volume_name("\\\\server\\share"), "");
    EXPECT_EQ(platform::drive_volume_name(""), "");
}

}  // namespace
