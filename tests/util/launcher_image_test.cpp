#include <gtest/gtest.h>

#include "support/signed_image.hpp"
#include "util/launcher_image.hpp"

using namespace quill;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LauncherImage, OnlyImagesSignedWithTheBuildsKeyPass) {
    const Bytes program{0x7F, 'E', 'L', 'F', 1, 2, 3};
    const Bytes good = test::signed_launcher_image(program);
    ASSERT_EQ(good.size(), program.size() + 12 + 256 + 4 + 8);

    auto flipped_program = good;
    flipped_program[1] ^= 0x01;
    auto flipped_signature = good;
    flipped_signature[program.size() + 12 + 10] ^= 0x01;
    auto raised_version = good;
    raised_version[program.size() + 3] += 1;  // the signed version says otherwise
    auto cut = good;
    cut.erase(cut.begin());  // one byte less: the signature is then over the wrong bytes
    auto long_length = good;
    long_length[good.size() - 9] = 0xFF;  // announces a signature longer than the image
    auto no_mark = good;
    no_mark.back() = '1';  // the form without a version
    Bytes only_trailer(good.end() - 280, good.end());
    const auto running = util::this_launcher_version();

    struct Case {
        std::string name;
        Bytes image;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases{
        {"signed", good, std::nullopt},
        {"signed empty program", test::signed_launcher_image({}), std::nullopt},
        {"unsigned", program, "the image carries no signature"},
        {"empty", {}, "the image carries no signature"},
        {"program changed", flipped_program, "the image's signature does not verify"},
        {"signature changed", flipped_signature, "the image's signature does not verify"},
        {"first byte cut", cut, "the image's signature does not verify"},
        {"length beyond the image", long_length, "the image carries no signature"},
        {"mark changed", no_mark, "the image carries no signature"},
        {"trailer alone", only_trailer, "the image's signature does not verify"},
        {"version changed", raised_version, "the image's signature does not verify"},
        // Signed, but no newer than the running launcher: a server cannot roll players back.
        {"same version", test::signed_launcher_image(program, running),
         "the image's version " + util::to_string(running) + " is not above this launcher's " + util::to_string(running)},
        {"older version", test::signed_launcher_image(program, {0, 9, 9}),
         "the image's version 0.9.9 is not above this launcher's " + util::to_string(running)},
        {"newer minor, lower patch", test::signed_launcher_image(program, {running.major, running.minor + 1, 0}), std::nullopt},
    };
    const auto key = util::update_signing_key();
    ASSERT_TRUE(key);
    for (const auto& c : cases) {
        auto verified = util::verify_launcher_image(c.image, key);
        EXPECT_EQ(verified.has_value(), !c.error.has_value()) << c.name;
        if (c.error && !verified) {
            EXPECT_EQ(verified.error().message, *c.error) << c.name;
        }
    }
    EXPECT_EQ(util::verify_launcher_image(good, std::nullopt).error().message, "the build has no usable update-signing key");
}

TEST(LauncherImage, PartsOfASignedImage) {
    const Bytes program{'a', 'b', 'c'};
    const Bytes image = test::signed_launcher_image(program);
    const auto parts = util::split_signed_image(image);
    ASSERT_TRUE(parts);
    EXPECT_EQ(Bytes(parts->program.begin(), parts->program.end()), program);
    EXPECT_EQ(parts->version, test::newer_version());
    EXPECT_EQ(parts->signature.size(), 256u);
}

TEST(LauncherImage, VersionText) {
    EXPECT_EQ(util::parse_launcher_version("1.20.3"), (util::LauncherVersion{1, 20, 3}));
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "1..3", "a.b.c", "1.2.-3", "1.2.3 ", "1234567890.0.0"}) {
        EXPECT_FALSE(util::parse_launcher_version(bad)) << bad;
    }
    EXPECT_EQ(util::to_string({1, 20, 3}), "1.20.3");
}

}  // namespace
