/*
 * Checks which files of a build the client is told to download again. The helpers make catalogue
 * entries whose size and digest come from given contents; the tests then write right, wrong or no
 * files into a TempTree and compare the requests answered. Names are judged before files: one that
 * leads outside the build, or differs from another only in case, is answered without its file
 * being read. The rest covers the name rule itself, the JSON form of the requests and the command
 * that returns them through the dispatcher.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <unordered_set>

#include "commands/dispatcher.hpp"
#include "catalogue/local_path.hpp"
#include "rest/temp_tree.hpp"
#include "rest/verify_build.hpp"
#include "support/md5_of.hpp"

using namespace quill;
using quill::test::TempTree;
namespace fs = std::filesystem;

namespace {

// Used both in the served names and as the id of the output, which have to agree for a name to
// count as inside the build.
constexpr std::string_view kBuildId = "b1";

// "libraries/x.jar" becomes "../output/b1/libraries/x.jar". The inside part is not checked, so
// tests can also make names that lead out.
std::string served_name(std::string_view inside) {
    return "../output/" + std::string(kBuildId) + "/" + std::string(inside);
}

// Size and digest are taken from `contents`, so a file written with the same text is right and one
// with other text is wrong.
catalogue::FileMeta meta(std::string_view inside, std::string_view contents) {
    return catalogue::FileMeta{served_name(inside), static_cast<std::int32_t>(contents.size()), test::md5_of(contents),
                               fs::path(inside).filename().string()};
}

catalogue::Output build(std::vector<catalogue::FileMeta> files, catalogue::VerifyComponents parts = {}) {
    catalogue::Output output;
    output.id = kBuildId;
    output.dir_name = "game";
    output.files = std::move(files);
    output.verify_components = std::move(parts);
    return output;
}

config::Settings settings_for(const fs::path& game_dir) {
    config::Settings settings;
    settings.game_dir = game_dir.string();
    return settings;
}

// The download paths answered, as a set (the order is not part of the answer).
std::set<std::string> answered(const std::vector<catalogue::FileRequest>& requests) {
    std::set<std::string> names;
    for (const auto& request : requests) names.insert(request.download_path);
    return names;
}

class VerifyBuild : public ::testing::Test {
protected:
    // Runs the check with settings that differ from the defaults only in the game folder.
    std::vector<catalogue::FileRequest> check(const catalogue::Output& output, const fs::path& game_dir, bool fastest = false) {
        return rest::check_client_updates(output, settings_for(game_dir), fastest, pool);
    }
    rest::ParallelPool pool{2};
};

TEST(LocalPath, OnlyNamesThatStayInsideTheBuild) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"../output/b1/client/mods/a.jar", "client/mods/a.jar"},
        {"../output/b1/libraries/x.jar", "libraries/x.jar"},
        {"../output/b1/сборка/файл.txt", "сборка/файл.txt"},
        {"../output/b1/a..b/c", "a..b/c"},
        {"../output/b1/../../etc/passwd", std::nullopt},
        {"../output/b1/client/../../x", std::nullopt},
        {"../output/b1/./x", std::nullopt},
        {"../output/b1//etc/passwd", std::nullopt},  // absolute once joined as text
        {"../output/b1/client/", std::nullopt},
        {"../output/b1/..\\..\\x", std::nullopt},
        {"../output/b1/C:/Windows/x", std::nullopt},
        {"../output/b1/a\nb", std::nullopt},
        {"../output/b12/x", std::nullopt},  // another build's name
        {"../output/b1", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"output/b1/x", std::nullopt},
        // Names Windows treats specially, refused on both systems: one catalogue serves both.
        {"../output/b1/client/CON", std::nullopt},
        {"../output/b1/client/nul.txt", std::nullopt},
        {"../output/b1/Aux.tar.gz/x", std::nullopt},
        {"../output/b1/com1", std::nullopt},
        {"../output/b1/LPT9.log", std::nullopt},
        {"../output/b1/COM\xC2\xB9", std::nullopt},
        {"../output/b1/conout$", std::nullopt},
        {"../output/b1/prn .txt", std::nullopt},
        {"../output/b1/mods./a.jar", std::nullopt},
        {"../output/b1/mods/a.jar ", std::nullopt},
        {"../output/b1/a.jar.", std::nullopt},
        {"../output/b1/console/connect.jar", "console/connect.jar"},
        {"../output/b1/com10/lpt.txt", "com10/lpt.txt"},
        {"../output/b1/.minecraft/a", ".minecraft/a"},
    };
    // The name must start with "../output/b1/" and the rest is judged part by part: "a..b" passes
    // because the dots are not a whole part, and "com10" because it is not a device name, while
    // "nul.txt" is refused in spite of its extension.
    for (const auto& [name, inside] : cases) {
        const auto got = catalogue::path_inside_build(kBuildId, name);
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, inside) << name;
    }
    // The build id is judged too: with ".." as the id, the name matches the prefix "../output/../"
    // and "x" alone would look harmless.
    EXPECT_FALSE(catalogue::path_inside_build("..", "../output/../x"));
}

TEST(FileRequestList, PairsBothWays) {
    // The second size does not fit in 32 bits, so a narrower type anywhere on the way there or
    // back would change it.
    const std::vector<catalogue::FileRequest> list{{"../output/b1/a", 0}, {"../output/b1/b", 5'000'000'000}};
    const Json json = catalogue::to_json(list);
    EXPECT_EQ(json, Json::parse(R"([["../output/b1/a", 0], ["../output/b1/b", 5000000000]])"));
    EXPECT_EQ(decode_json<std::vector<catalogue::FileRequest>>(json).value(), list);
    // In turn: a negative size, a third element, an object in place of a pair, a fraction, and a
    // number where the name belongs.
    for (const char* bad : {R"([["a", -1]])", R"([["a", 1, 2]])", R"([{"download_path": "a", "size": 1}])", R"([["a", 1.5]])",
                            R"([[1, 1]])"}) {
        EXPECT_FALSE(decode_json<std::vector<catalogue::FileRequest>>(Json::parse(bad))) << bad;
    }
}

// Every file is present with wrong contents of the right size: exactly the verified ones come back.
TEST_F(VerifyBuild, ClientFolderRule) {
    // "client/modsx" and "clientx" begin with the letters of "client/mods" and "client", so a rule
    // comparing plain text without regard to the "/" would take them in wrongly.
    const std::vector<std::string> files{"client/options.txt", "client/mods/a.jar", "client/config/sub.cfg",
                                         "client/saves/w.dat", "client/modsx/b.jar", "libraries/x.jar",
                                         "clientx/y.jar"};
    struct Case {
        catalogue::VerifyComponents parts;
        std::set<std::string> expected;
    };
    // Files outside "client/" are always checked; those inside only when listed. In the first case
    // "mods" takes in what lies below it and "config\sub.cfg" matches in spite of the backslash,
    // while saves/w.dat is listed nowhere and left alone. The third shows that the lists differ:
    // the first also accepts the name of a file, but "mods" in the second does not reach
    // client/mods/a.jar.
    const std::vector<Case> cases{
        {{{"mods"}, {"options.txt", "config\\sub.cfg"}},
         {"client/options.txt", "client/mods/a.jar", "client/config/sub.cfg", "libraries/x.jar", "clientx/y.jar"}},
        {{{}, {}}, {"libraries/x.jar", "clientx/y.jar"}},
        {{{"saves", "options.txt"}, {"mods"}}, {"client/saves/w.dat", "client/options.txt", "libraries/x.jar", "clientx/y.jar"}},
    };
    TempTree tree(fs::temp_directory_path(), "verify-rule");
    std::vector<catalogue::FileMeta> metas;
    for (const auto& file : files) {
        // "right" and "wrong" are both five bytes long, so the size matches and only the digest
        // can tell them apart.
        metas.push_back(meta(file, "right"));
        tree.write(fs::path("game") / file, "wrong");
    }
    for (const auto& [parts, expected] : cases) {
        std::set<std::string> names;
        for (const auto& inside : expected) names.insert(served_name(inside));
        EXPECT_EQ(answered(check(build(metas, parts), tree.root() / "game")), names);
    }
}

TEST_F(VerifyBuild, FreshInstallationAnswersEveryFileOnceWhateverFastestSays) {
    TempTree tree(fs::temp_directory_path(), "verify-fresh");
    const auto output = build({meta("libraries/x.jar", "abc"), meta("client/options.txt", "o"), meta("libraries/x.jar", "abc"),
                               meta("../../escape", "e")});
    // Compared as a list, so order counts: the repeated libraries/x.jar appears once, at its first
    // place. Sizes are the lengths of the contents, such as 3 for "abc", and even the name leading
    // outside is answered.
    const std::vector<catalogue::FileRequest> expected{
        {served_name("libraries/x.jar"), 3}, {served_name("client/options.txt"), 1}, {served_name("../../escape"), 1}};
    EXPECT_EQ(check(output, tree.root() / "missing", false), expected);
    EXPECT_EQ(check(output, tree.root() / "missing", true), expected);
}

TEST_F(VerifyBuild, FastestLooksAtNoFileOfAnExistingFolder) {
    TempTree tree(fs::temp_directory_path(), "verify-fastest");
    // The folder exists but the file does not. The fastest check answers nothing all the same; the
    // full one on the next line finds it missing.
    EXPECT_TRUE(check(build({meta("libraries/x.jar", "abc")}), tree.root(), true).empty());
    EXPECT_EQ(check(build({meta("libraries/x.jar", "abc")}), tree.root(), false).size(), 1u);
}

// Many files over several tasks and multi-block files: only the missing and wrong ones come back,
// each with its catalogue size.
TEST_F(VerifyBuild, AnswersMissingWrongAndUnreadableFilesOnly) {
    TempTree tree(fs::temp_directory_path(), "verify-digests");
    const fs::path game = tree.root() / "game";
    std::vector<catalogue::FileMeta> metas;
    std::set<std::string> expected;
    // The remainder by 6 picks what happens to a file, 20 files for each: remainders 1 to 4 are to
    // be answered, 80 in all, and 0 and 5 are left right. The remainder by 5 picks the long files,
    // so the two combine: file 25 is long and differs only in its last byte, which a digest
    // stopping early would miss.
    for (int i = 0; i < 120; ++i) {
        const std::string inside = "libraries/" + std::to_string(i % 7) + "/f" + std::to_string(i);
        // Some files span several read blocks and end inside one.
        const std::string contents = std::string(i % 5 == 0 ? 700'001 : i, 'a' + static_cast<char>(i % 26)) + "|" + inside;
        metas.push_back(meta(inside, contents));
        if (i % 6 >= 1 && i % 6 <= 4) expected.insert(served_name(inside));
        std::string on_disk = contents;
        switch (i % 6) {
            case 1: on_disk.back() ^= 1; break;   // same size, another digest
            // Goes on with the next file of the loop, past the write below; a break would only
            // leave the switch and put a right file there.
            case 2: on_disk.front() ^= 1; break;  // same size, differs in the first block
            case 3: on_disk += "x"; break;        // another size
            case 4: continue;                     // missing
            default: break;                       // right
        }
        tree.write(fs::path("game") / inside, on_disk);
    }
    // An empty file that is right, a folder where a file belongs (cannot be read), and where the
    // system has them a dangling link (cannot be opened) and a pipe.
    metas.push_back(meta("empty", ""));
    tree.write("game/empty", "");
    metas.push_back(meta("libraries/folder.jar", "x"));
    fs::create_directories(game / "libraries/folder.jar");
    expected.insert(served_name("libraries/folder.jar"));
    if (test::kLinksAndPipes) {
        metas.push_back(meta("libraries/dangling.jar", "x"));
        // The link itself exists, but "nowhere" is never made, so opening it fails.
        fs::create_symlink(tree.root() / "nowhere", game / "libraries/dangling.jar");
        metas.push_back(meta("libraries/pipe.jar", "x"));  // must not wait for a writer
        ASSERT_TRUE(test::make_pipe_file(game / "libraries/pipe.jar"));
        expected.insert({served_name("libraries/dangling.jar"), served_name("libraries/pipe.jar")});
    }

    const auto requests = check(build(metas), game);
    EXPECT_EQ(answered(requests), expected);
    // The size must be the catalogue's, not the one found on disk: the files given an extra "x"
    // are one byte longer there, and the missing ones have none.
    for (const auto& request : requests) {
        const auto it = std::ranges::find(metas, request.download_path, &catalogue::FileMeta::download_path);
        ASSERT_NE(it, metas.end());
        EXPECT_EQ(request.size, it->size) << request.download_path;
    }
}

// A name leading outside the game folder is answered although the file it points at is right: it
// was not taken from there.
TEST_F(VerifyBuild, NameLeadingOutsideIsNeededWithoutReadingThere) {
    TempTree tree(fs::temp_directory_path(), "verify-outside");
    tree.write("secret.txt", "secret");
    tree.write("game/client/x", "secret");  // so that "client/../.." resolves
    // Size and digest of the three outside names match secret.txt, so a check that followed them
    // would find the file right and leave them out. Their being answered shows that it did not
    // count. The third leads out by backslashes, which only Windows takes as separators.
    const auto output = build({meta("../secret.txt", "secret"), meta("client/../../secret.txt", "secret"),
                               meta("libraries\\..\\..\\secret.txt", "secret"), meta("libraries/ok", "fine")});
    tree.write("game/libraries/ok", "fine");
    // libraries/ok is right and inside, so it alone is not answered.
    EXPECT_EQ(answered(check(output, tree.root() / "game")),
              (std::set<std::string>{served_name("../secret.txt"), served_name("client/../../secret.txt"),
                                     served_name("libraries\\..\\..\\secret.txt")}));
}

// Two names that differ only in case are one file on Windows: each would overwrite the other and
// the check find one of them wrong for ever. Both are needed and never read, on both systems; the
// rule folds the case of every script.
TEST_F(VerifyBuild, NamesDifferingOnlyInCaseAreNeededWithoutReading) {
    TempTree tree(fs::temp_directory_path(), "verify-case");
    // The first two pairs differ only in case, one in a folder's name and one in a Cyrillic file
    // name. "ok/x" and "OK/y" do not collide: their folders differ in case, but the whole names
    // are different files, so both are read and found right.
    const std::vector<std::pair<std::string, std::string>> files{
        {"mods/a.jar", "a"}, {"Mods/a.jar", "b"}, {"config/Файл.txt", "c"}, {"config/файл.txt", "d"}, {"ok/x", "e"}, {"OK/y", "f"}};
    std::vector<catalogue::FileMeta> metas;
    for (const auto& [inside, contents] : files) {
        metas.push_back(meta(inside, contents));
        tree.write(fs::path("game") / inside, contents);  // each right, where the system holds both
    }
    metas.push_back(meta("ok/x", "e"));  // the same name twice is one name
    EXPECT_EQ(answered(check(build(metas), tree.root() / "game")),
              (std::set<std::string>{served_name("mods/a.jar"), served_name("Mods/a.jar"), served_name("config/Файл.txt"),
                                     served_name("config/файл.txt")}));

    // "ǅ" and "ǆ" are the title and small forms of one letter and count as a pair. "ß" and "SS" do
    // not, though full case folding would turn one letter into two, and "same" given twice is one
    // name, not two that differ.
    const std::vector<std::string_view> names{"a/B", "A/b", "x", "ǅ", "ǆ", "same", "same", "ß", "SS"};
    EXPECT_EQ(catalogue::names_differing_only_in_case(names), (std::unordered_set<std::string_view>{"a/B", "A/b", "ǅ", "ǆ"}));
}

TEST(CheckClientUpdatesCommand, AnswersPairsByArgumentNames) {
    TempTree tree(fs::temp_directory_path(), "verify-command");
    tree.write("game/libraries/ok", "fine");
    const auto output = build({meta("libraries/ok", "fine"), meta("libraries/gone", "12345")});
    commands::Dispatcher dispatcher({});
    const Json args{{"output", catalogue::to_json(output)}, {"settings", config::to_json(settings_for(tree.root() / "game"))},
                    {"fastest", false}};
    // The answer comes through a callback, so a promise carries it back and get() waits for it,
    // whichever thread replies.
    std::promise<commands::CommandReply> reply;
    auto future = reply.get_future();
    ASSERT_TRUE(dispatcher.dispatch("check_client_updates", args.dump(),
                                    [&reply](commands::CommandReply r) { reply.set_value(std::move(r)); }));
    // Only the missing file is answered, with 5, the length of "12345".
    EXPECT_EQ(future.get().value(), Json::parse(R"([["../output/b1/libraries/gone", 5]])"));
}

}  // namespace
