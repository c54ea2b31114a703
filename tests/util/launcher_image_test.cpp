#include <gtest/gtest.h>

#include "crypto/signed_message.hpp"
#include "support/signed_image.hpp"
#include "util/launcher_image.hpp"

using namespace quill;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LauncherImage, OnlyImagesSignedWithTheBuildsKeyPass) {
    const Bytes program{0x7F, 'E', 'L', 'F', 1, 2, 3};
    const std::string_view system = platform::kSystemName;
    const std::string_view other_system = system == platform::kLinuxSystem ? platform::kWindowsSystem : platform::kLinuxSystem;
    const Bytes good = test::signed_launcher_image(program);
    const std::size_t signature_at = program.size() + 12 + system.size() + 1;
    ASSERT_EQ(good.size(), signature_at + 256 + 4 + 8);

    auto flipped_program = good;
    flipped_program[1] ^= 0x01;
    auto flipped_signature = good;
    flipped_signature[signature_at + 10] ^= 0x01;
    auto raised_version = good;
    raised_version[program.size() + 3] += 1;  // the signed version says otherwise
    auto renamed_system = good;
    renamed_system[program.size() + 12] ^= 0x20;  // the signed system says otherwise
    auto cut = good;
    cut.erase(cut.begin());  // one byte less: the signature is then over the wrong bytes
    auto long_length = good;
    long_length[good.size() - 9] = 0xFF;  // announces a signature longer than the image
    auto long_system = good;
    long_system[signature_at - 1] = 0xFF;  // announces a system name longer than the image
    auto earlier_form = good;
    earlier_form.back() = '2';  // the form without a purpose tag or system
    Bytes only_trailer(good.end() - static_cast<std::ptrdiff_t>(good.size() - program.size()), good.end());

    // The same content and system signed with the same key for another purpose (a build's file
    // list) or without any purpose tag: neither stands for an image.
    Bytes content(program.begin(), program.end());
    const auto version = util::version_bytes(test::newer_version());
    content.insert(content.end(), version.begin(), version.end());
    const auto signed_as = [&](const Bytes& message) {
        return tools::signed_image(content, system, tools::sign_sha256(test::dev_update_signing_key(), message).value());
    };
    const Bytes as_build_document = signed_as(crypto::signed_message("quillstone build document", system, content));
    const Bytes untagged = signed_as(content);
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
        {"system name beyond the image", long_system, "the image carries no signature"},
        {"the earlier form", earlier_form, "the image carries no signature"},
        {"trailer alone", only_trailer, "the image's signature does not verify"},
        {"version changed", raised_version, "the image's signature does not verify"},
        {"system changed", renamed_system, "the image's signature does not verify"},
        {"signed for another purpose", as_build_document, "the image's signature does not verify"},
        {"signed without a purpose", untagged, "the image's signature does not verify"},
        // Signed for the other system: refused before anything is saved, whatever its version.
        {"for the other system", test::signed_launcher_image(program, test::newer_version(), other_system),
         "the image is for " + std::string(other_system) + ", not " + std::string(system)},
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
    // What the signature covers: the purpose tag, then the system, then the content, each of the
    // first two behind its length.
    const Bytes message = util::launcher_image_message(system, content);
    const std::string tag(crypto::kLauncherImageTag);
    ASSERT_GT(message.size(), 2 + tag.size() + system.size());
    EXPECT_EQ(message[0], tag.size());
    EXPECT_EQ(std::string(message.begin() + 1, message.begin() + 1 + static_cast<std::ptrdiff_t>(tag.size())), tag);
    EXPECT_EQ(message[1 + tag.size()], system.size());
    EXPECT_EQ(Bytes(message.end() - static_cast<std::ptrdiff_t>(content.size()), message.end()), content);
    EXPECT_EQ(tools::sign_launcher_image(test::dev_update_signing_key(), program, running, "macos").error(),
              "SYSTEM is linux-x86_64 or windows-x86_64, not macos");
}

TEST(LauncherImage, PartsOfASignedImage) {
    const Bytes program{'a', 'b', 'c'};
    const Bytes image = test::signed_launcher_image(program);
    const auto parts = util::split_signed_image(image);
    ASSERT_TRUE(parts);
    EXPECT_EQ(Bytes(parts->program.begin(), parts->program.end()), program);
    EXPECT_EQ(parts->version, test::newer_version());
    EXPECT_EQ(parts->system, platform::kSystemName);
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
