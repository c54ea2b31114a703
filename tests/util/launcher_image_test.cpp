#include <gtest/gtest.h>

#include "support/signed_image.hpp"
#include "util/launcher_image.hpp"

using namespace quill;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LauncherImage, OnlyImagesSignedWithTheBuildsKeyPass) {
    const Bytes program{0x7F, 'E', 'L', 'F', 1, 2, 3};
    const Bytes good = test::signed_launcher_image(program);
    ASSERT_EQ(good.size(), program.size() + 256 + 4 + 8);

    auto flipped_program = good;
    flipped_program[1] ^= 0x01;
    auto flipped_signature = good;
    flipped_signature[program.size() + 10] ^= 0x01;
    auto cut = good;
    cut.erase(cut.begin());  // one byte less: the signature is then over the wrong bytes
    auto long_length = good;
    long_length[good.size() - 9] = 0xFF;  // announces a signature longer than the image
    auto no_mark = good;
    no_mark.back() = '2';
    Bytes only_trailer(good.end() - 268, good.end());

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
    };
    const auto key = util::update_signing_key();
    ASSERT_TRUE(key);
    for (const auto& c : cases) {
        auto verified = util::verify_launcher_image(c.image, key);
        EXPECT_EQ(verified.has_value(), !c.error.has_value()) << c.name;
        if (c.error && !verified) {
            EXPECT_EQ(verified.error(), *c.error) << c.name;
        }
    }
    EXPECT_EQ(util::verify_launcher_image(good, std::nullopt).error(), "the build has no usable update-signing key");
}

TEST(LauncherImage, PartsOfASignedImage) {
    const Bytes program{'a', 'b', 'c'};
    const Bytes image = test::signed_launcher_image(program);
    const auto parts = util::split_signed_image(image);
    ASSERT_TRUE(parts);
    EXPECT_EQ(Bytes(parts->program.begin(), parts->program.end()), program);
    EXPECT_EQ(parts->signature.size(), 256u);
}

}  // namespace
