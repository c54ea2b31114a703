/*
 * Checks that the texts built into the program in sealed form reveal what the settings files say.
 * The expected values are read from those JSON files at run time, so most settings can change
 * without an edit here. The tests pair setting names with sealed documents and leave the
 * comparison to one shared helper.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <span>

#include "common/json.hpp"
#include "config/embedded.hpp"
#include "quill_hidden_texts.hpp"
#include "support/build_paths.hpp"

using namespace quill;

namespace {

Json settings_file(const char* name) {
    std::ifstream in(test::settings_dir() / name);
    return Json::parse(in);
}

using NamedDocument = std::pair<const char*, config::SealedDocument>;

// Each document reveals the setting of its name, and is stored enciphered: the text does not
// appear in the stored bytes.
void expect_reveal_settings(std::span<const NamedDocument> texts, const Json& settings) {
    for (const auto& [name, document] : texts) {
        auto text = config::reveal_text(document);
        // ASSERT_TRUE returns from this helper only: the remaining texts are skipped, but the
        // calling test goes on.
        ASSERT_TRUE(text) << name << ": " << text.error().message;
        EXPECT_EQ(*text, settings.at(name).get<std::string>()) << name;
        // Searching for an empty text succeeds at position 0, so an empty setting fails this check
        // too.
        EXPECT_EQ(std::string(document.stored.begin(), document.stored.end()).find(*text), std::string::npos) << name;
    }
}

TEST(HiddenTexts, RevealTheSettingsTheyWereSealedFrom) {
    const Json hidden = settings_file("hidden.json");
    namespace sealed = config::sealed::hidden;
    const NamedDocument texts[]{
        {"machine_id_path", sealed::machine_id_path()},
        {"registry_sub_key", sealed::registry_sub_key()},
        {"registry_value_name", sealed::registry_value_name()},
    };
    expect_reveal_settings(texts, hidden);
    // The comparison above passes whenever file and build agree; the fixed lengths also notice a
    // change made to both.
    EXPECT_EQ(config::reveal_text(sealed::registry_sub_key())->size(), 31u);
    EXPECT_EQ(config::reveal_text(sealed::registry_value_name())->size(), 11u);
}

TEST(HiddenTexts, TheLaunchTextsOfThisSystem) {
    Json hidden = settings_file("hidden.json");
#ifdef _WIN32
    // The Windows build's own channel and starter replace the others.
    const Json windows = settings_file("hidden.windows.json");
    // A name in the Windows file overwrites the common value, and a name missing there keeps it.
    for (const auto& [name, value] : windows.items()) hidden[name] = value;
#endif
    namespace sealed = config::sealed::hidden;
    const NamedDocument texts[]{
        {"handoff_channel_path", sealed::handoff_channel_path()},
        {"starter_relative_path", sealed::starter_relative_path()},
        {"launch_output_member", sealed::launch_output_member()},
    };
    expect_reveal_settings(texts, hidden);
}

TEST(HiddenTexts, TheStoreConstantIsTheBuildSetting) {
    const std::string expected = settings_file("build.json").at("store_constant").get<std::string>();
    // This constant comes back as readable bytes, so it is compared directly, without reveal_text.
    const auto constant = config::sealed::store_constant();
    EXPECT_EQ(std::string(constant.begin(), constant.end()), expected);
}

}  // namespace
