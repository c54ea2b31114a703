/*
 * Starts a reference server over a data folder and checks, through the client's own packet
 * functions and once by raw stream reads, that the served catalogue agrees with the folder. Tests
 * of the Catalogue fixture build their data in the constructor, then sign in, because fetching
 * outputs needs the token from that reply. A shared helper compares served file entries with the
 * disk in both directions. One test expects start-up itself to fail for bad data, and the last two
 * run the same checks against the development data and the assembled builds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <set>

#include "config/embedded.hpp"
#include "packet/impl/auth.hpp"
#include "packet/impl/output.hpp"
#include "packet/impl/output_reply.hpp"
#include "platform/files.hpp"
#include "quill_hidden_texts.hpp"
#include "server/server_data.hpp"
#include "support/build_paths.hpp"
#include "stream/codec.hpp"
#include "support/md5_of.hpp"
#include "support/reference_server.hpp"

using namespace quill;
namespace fs = std::filesystem;

namespace {

// Every file of a served build is there on disk with the announced size and digest, and every
// file on disk is served.
void expect_files_match_folder(const catalogue::Output& output, const fs::path& data_dir) {
    // The iterator below throws if this folder is missing, so a served build without a folder
    // fails the test rather than passing with two empty sets.
    const fs::path folder = data_dir / "output" / output.id;
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are skipped, so an empty folder is no mismatch. The relative path is put in
        // generic form, with forward slashes, to be comparable with the tail of a download path.
        if (entry.is_regular_file()) on_disk.insert(fs::relative(entry.path(), folder).generic_string());
    }
    std::set<std::string> served;
    const std::string prefix = "../output/" + output.id + "/";
    for (const auto& file : output.files) {
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // statement. The check must come before the substr, which would otherwise cut a path that
        // lacks the prefix at a meaningless place.
        ASSERT_TRUE(file.download_path.starts_with(prefix)) << file.download_path;
        // For id alpha, "../output/alpha/client/client.jar" leaves "client/client.jar", which is
        // both the key in the set and the path below the folder.
        const std::string inside = file.download_path.substr(prefix.size());
        served.insert(inside);
        EXPECT_EQ(file.name, fs::path(inside).filename().string());
        auto contents = platform::read_file(folder / inside);
        ASSERT_TRUE(contents) << inside;
        const std::string bytes(contents->bytes.begin(), contents->bytes.end());
        EXPECT_EQ(file.size, static_cast<std::int32_t>(bytes.size())) << inside;
        EXPECT_EQ(file.md5, test::md5_of(bytes)) << inside;
    }
    // The loop proved that each served file exists; this equality adds the other direction, a file
    // on disk that is not served. Being sets, they do not notice a path served twice.
    EXPECT_EQ(served, on_disk) << output.id;
}

// Holds two builds: alpha, marked as main, with an empty file, a nested file and a binary one, and
// beta with non-ASCII text. The folder belongs to the fixture, so it outlives the server, which is
// a local of the test body.
class Catalogue : public ::testing::Test {
protected:
    Catalogue() {
        data_.add_user("player", "pw", false);
        auto alpha = test::ServerData::description("alpha");
        alpha["main"] = true;
        data_.write_description("alpha", alpha);
        data_.write_build_file("alpha", "client/client.jar", "client bytes");
        data_.write_build_file("alpha", "client/mods/empty.jar", "");
        // The explicit length of 8 is needed because the contents begin with a zero byte, at which
        // a plain C string would end. The bytes above 0x7F show whether size and digest are taken
        // from raw bytes.
        data_.write_build_file("alpha", "libraries/deep/lib.bin", std::string("\0\x01\xFF\x80zero", 8));
        data_.write_description("beta", test::ServerData::description("beta"));
        data_.write_build_file("beta", "readme.txt", "текст");
    }

    test::ReferenceServer start() {
        return test::ReferenceServer([&](server::ServerSetup& setup) { setup.data_dir = data_.data(); });
    }

    test::ServerData data_;
};

TEST_F(Catalogue, ServesEveryBuildWithItsFilesDigested) {
    auto server = start();
    auto profile = packet::try_authorize(server.stream(), "player", "pw");
    ASSERT_TRUE(profile);
    // No library access: still the whole catalogue.
    auto outputs = packet::fetch_outputs(server.stream(), profile->token);
    ASSERT_TRUE(outputs) << outputs.error().message;
    ASSERT_EQ(outputs->size(), 2u);

    // The expected value goes through the same decoder as a served document, so the two can be
    // compared as whole objects. Its files start as an empty array because those are checked
    // separately.
    auto expected_alpha = decode_json<catalogue::Output>([] {
        auto d = test::ServerData::description("alpha");
        d["main"] = true;
        d["files"] = Json::array();
        return d;
    }());
    ASSERT_TRUE(expected_alpha);
    // A copy, because its files are cleared further down while the loop over outputs still needs
    // the full list.
    catalogue::Output alpha = outputs->at(0);
    ASSERT_EQ(alpha.files.size(), 3u);
    // Fixed positions are compared, so the test also pins the order of the files: here it is by
    // path, with client before libraries.
    EXPECT_EQ(alpha.files[0].download_path, "../output/alpha/client/client.jar");
    EXPECT_EQ(alpha.files[1].download_path, "../output/alpha/client/mods/empty.jar");
    EXPECT_EQ(alpha.files[1].size, 0);
    EXPECT_EQ(alpha.files[2].name, "lib.bin");
    for (const auto& output : *outputs) expect_files_match_folder(output, data_.data());
    // With the computed files gone, what remains must equal the description that was written,
    // member for member.
    alpha.files.clear();
    EXPECT_EQ(alpha, *expected_alpha);
    EXPECT_EQ(outputs->at(1).id, "beta");
}

TEST_F(Catalogue, ServesBothItemHeaderFormsAndNothingForAnUnknownToken) {
    auto server = start();
    auto profile = packet::try_authorize(server.stream(), "player", "pw");
    ASSERT_TRUE(profile);

    // Reads the reply by hand instead of through fetch_outputs, since the header form of each item
    // is what is being tested.
    auto connection = stream::connect(server.stream(), 5);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(stream::write_string(connection->writer, profile->token, 255));
    // A failed read becomes -1, which can match neither the count of 2 here nor the 0 expected for
    // an unknown token.
    ASSERT_EQ(stream::read_int32(connection->reader).value_or(-1), 2);
    std::vector<std::int32_t> hints;
    for (int i = 0; i < 2; ++i) {
        const auto header = stream::read_int64(connection->reader);
        ASSERT_TRUE(header);
        // Keeps the low 32 bits of the header and reads them as signed. Low bits of 0xFFFFFF9C,
        // for example, give -100, which announces a document of exactly 100 bytes.
        hints.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(*header)));
        // The hint tells the reader how the document is framed, so a wrong one would also misplace
        // the next header. Parsing both documents shows that the reads stayed in step.
        auto document = stream::read_bytes(connection->reader, hints.back());
        ASSERT_TRUE(document);
        if (hints.back() < 0) {
            EXPECT_EQ(static_cast<std::int64_t>(document->size()), -static_cast<std::int64_t>(hints.back()));
        }
        EXPECT_TRUE(packet::parse_output(*document)) << i;
    }
    EXPECT_LT(hints[0], 0);  // fixed length, no prefix
    EXPECT_EQ(hints[1], 0);  // VarInt-prefixed

    // A refresh token is a real token of this user but does not open the catalogue. In all three
    // cases the server must answer with a count of zero, not just drop the connection.
    for (const auto& token : {std::string(), std::string("unknown"), profile->refresh}) {
        auto unknown = stream::connect(server.stream(), 5);
        ASSERT_TRUE(unknown);
        ASSERT_TRUE(stream::write_string(unknown->writer, token, 255));
        EXPECT_EQ(stream::read_int32(unknown->reader).value_or(-1), 0);
    }
}

TEST(CatalogueStartUp, RefusesUnusableBuildsWithAClearText) {
    struct Case {
        std::string name;
        std::function<void(const test::ServerData&)> make;
        std::string expected;  // part of the text listen() fails with
    };
    // Makes a case that differs from a valid build in one member, with its folder in place, so
    // that member is the reason for the refusal. The returned lambda captures copies because it
    // runs long after the arguments of this call are gone.
    const auto with = [](const std::string& member, const Json& value) {
        return [member, value](const test::ServerData& data) {
            auto d = test::ServerData::description("b");
            d[member] = value;
            data.write_description("b", d);
            data.write_build_file("b", "f.txt", "x");
        };
    };
    const std::vector<Case> cases{
        {"dot-dot id", [](const test::ServerData& data) {
             auto d = test::ServerData::description("..");
             data.write_description("..", d);
         }, "id"},
        {"slash in dir_name", with("dir_name", "a/b"), "dir_name"},
        {"colon in dir_name", with("dir_name", "C:"), "dir_name"},
        {"files given", with("files", Json::array()), "`files` is computed"},
        {"wrong type", with("build", "seven"), "build"},
        {"id and file name differ", [](const test::ServerData& data) {
             // The description is stored under b but carries the id c. The folder of c exists, so
             // a missing folder cannot be what stops the server.
             data.write_description("b", test::ServerData::description("c"));
             data.write_build_file("c", "f.txt", "x");
         }, "the file is named b.json"},
        {"no folder", [](const test::ServerData& data) {
             // No build file is written here, which is what leaves the build without a folder.
             data.write_description("b", test::ServerData::description("b"));
         }, "does not exist"},
        {"backslash in a file name", [](const test::ServerData& data) {
             data.write_description("b", test::ServerData::description("b"));
             // The doubled backslash is one character in the name. This relies on a file system
             // that allows it in a file name, as Linux does, rather than taking it as a separator.
             data.write_build_file("b", "dir/a\\b.txt", "x");
         }, "a\\b.txt"},
        {"not JSON", [](const test::ServerData& data) { test::ServerData::write(data.data() / "builds" / "b.json", "{"); }, "b.json"},
        {"broken users file", [](const test::ServerData& data) { test::ServerData::write(data.data() / "users.json", "[]"); },
         "users.json"},
    };
    for (const auto& c : cases) {
        // A new data folder for each case keeps the broken file of one from causing the refusal of
        // the next.
        test::ServerData data;
        c.make(data);
        try {
            // Construction is expected to throw, carrying the text that listen() failed with.
            // ADD_FAILURE is not fatal, so one case that starts by mistake does not hide the
            // results of the others.
            test::ReferenceServer server([&](server::ServerSetup& setup) { setup.data_dir = data.data(); });
            ADD_FAILURE() << c.name << ": started";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// The checked-in development data, as the launcher meets it.
TEST(DevelopmentData, SignsInBothPlayersAndServesTheSampleBuilds) {
    test::ReferenceServer server;
    auto developer = packet::try_authorize(server.stream(), "developer", "quillstone");
    ASSERT_TRUE(developer) << developer.error().message;
    EXPECT_TRUE(developer->lib_access);
    auto visitor = packet::try_authorize(server.stream(), "visitor", "visitor-pass");
    ASSERT_TRUE(visitor) << visitor.error().message;
    EXPECT_FALSE(visitor->lib_access);
    // The password is valid, but for the other account, so this proves that it is checked against
    // the named user.
    EXPECT_FALSE(packet::try_authorize(server.stream(), "visitor", "quillstone"));

    auto outputs = packet::fetch_outputs(server.stream(), developer->token);
    ASSERT_TRUE(outputs) << outputs.error().message;
    ASSERT_GE(outputs->size(), 2u);
    // Exactly one build may be main. The two checks after it make sure that the samples keep
    // covering a build without server status and a client server that is not active.
    EXPECT_EQ(std::ranges::count(*outputs, true, &catalogue::Output::main), 1);
    EXPECT_TRUE(std::ranges::any_of(*outputs, [](const auto& o) { return !o.server_status; }));
    EXPECT_TRUE(std::ranges::any_of(*outputs, [](const auto& o) {
        return std::ranges::any_of(o.client_servers, [](const auto& s) { return !s.active; });
    }));
    for (const auto& output : *outputs) {
        EXPECT_FALSE(output.files.empty()) << output.id;
        expect_files_match_folder(output, test::server_source_data());
    }
    // Library access makes no difference to the catalogue. A failed fetch turns into an empty
    // list, which cannot equal the two or more builds found above.
    EXPECT_EQ(packet::fetch_outputs(server.stream(), visitor->token).value_or(std::vector<catalogue::Output>{}), *outputs);
}

// What the launcher-server serves without --data: every build carries this build's starter
// stand-in at its starter path, and the available ones a large generated file.
TEST(DevelopmentData, TheAssembledBuildsCarryTheStarter) {
    const fs::path assembled = test::assembled_server_data();
    test::ReferenceServer server([&](server::ServerSetup& setup) { setup.data_dir = assembled; });
    auto developer = packet::try_authorize(server.stream(), "developer", "quillstone");
    ASSERT_TRUE(developer) << developer.error().message;
    auto outputs = packet::fetch_outputs(server.stream(), developer->token);
    ASSERT_TRUE(outputs) << outputs.error().message;
    ASSERT_EQ(outputs->size(), 3u);

    // The path is stored sealed and has to be revealed before it can be joined to a build's
    // java_dir.
    const auto starter_path = config::reveal_text(config::sealed::hidden::starter_relative_path());
    ASSERT_TRUE(starter_path) << starter_path.error().message;
    auto starter = platform::read_file(test::starter_program());
    ASSERT_TRUE(starter);
    const std::string starter_bytes(starter->bytes.begin(), starter->bytes.end());
    // Returns a pointer into the files of the given output, or null if the path is not served. It
    // stays valid while outputs is alive and unchanged, so the argument must be passed by
    // reference.
    const auto served = [](const catalogue::Output& output, const std::string& inside) -> const catalogue::FileMeta* {
        const auto found = std::ranges::find(output.files, "../output/" + output.id + "/" + inside, &catalogue::FileMeta::download_path);
        return found == output.files.end() ? nullptr : &*found;
    };
    for (const auto& output : *outputs) {
        SCOPED_TRACE(output.id);
        expect_files_match_folder(output, assembled);
        const auto* program = served(output, output.java_dir + "/" + *starter_path);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->md5, test::md5_of(starter_bytes));
        // The catalogue entry says nothing about permissions here, so the executable bit is
        // checked on the assembled file itself.
        const auto status = fs::status(assembled / "output" / output.id / output.java_dir / *starter_path);
        EXPECT_NE(status.permissions() & fs::perms::owner_exec, fs::perms::none);

        const auto* large = served(output, "client/resources/world.pack");
        // The archive build has to lack the large file, and the loop then skips the size check,
        // which would dereference null.
        if (output.id == "archive") {
            EXPECT_EQ(large, nullptr);
            continue;
        }
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(large->size, 8 * 1024 * 1024);
    }
    // Generated, not copied: each build's file has bytes of its own.
    const auto world_pack = [&](const std::string& id) {
        const auto output = std::ranges::find(*outputs, id, &catalogue::Output::id);
        return output == outputs->end() ? nullptr : served(*output, "client/resources/world.pack");
    };
    // Null means either that the build is missing or that it has no such file. Both pointers must
    // be checked before the digests are read through them.
    ASSERT_TRUE(world_pack("classic") && world_pack("frontier"));
    EXPECT_NE(world_pack("classic")->md5, world_pack("frontier")->md5);
}

}  // namespace
