/*
 * Runs the store's get and set against real encrypted files and checks both the results and the
 * bytes left on disk. Most cases start from store(), change one part of it or damage the file,
 * then compare error texts, diagnostics and file contents. Two outcomes are kept apart throughout:
 * a file that cannot be read, decrypted or decoded as UTF-8 makes both commands fail and stays as
 * it was, while decrypted text that is not a JSON object is reported and replaced.
 */
#include <gtest/gtest.h>

#include "manager/persistent_store.hpp"
#include "manager/store_fixture.hpp"
#include "rest/temp_tree.hpp"
#include "support/file_facts.hpp"

using namespace quill;
using quill::test::read_bytes;
using quill::test::StoreTest;
using quill::test::write_text;
namespace fs = std::filesystem;

namespace {

// Both commands' failure on the same file, and the file unchanged by either.
void expect_both_fail(const manager::PersistentStore& store, const fs::path& file, const std::string& expected) {
    // The bytes are taken before either command runs, so the last check covers a write by get as
    // well as by set. A failed ASSERT leaves only this helper; the calling test goes on with its
    // next step.
    const auto before = read_bytes(file);
    auto got = manager::get_value(store, "name");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, expected);
    auto set = manager::set_value(store, "name", 1);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message, expected);
    EXPECT_EQ(read_bytes(file), before);
}

// Names sort by their UTF-8 bytes, not by alphabet: "Alpha" starts with 0x41, "beta" with 0x62,
// "zeta" with 0x7A and "éclair" with 0xC3, so the capital comes first and the accented letter
// last. The names are set in another order to show that insertion order is not kept.
TEST_F(StoreTest, PlaintextIsSortedAtEveryDepthIndentedAndUnescaped) {
    const auto s = store();
    ASSERT_TRUE(manager::set_value(s, "zeta", Json::parse(R"({"b":[1,{"y":true,"x":null}],"a":"ключ ✓","d":[],"c":{}})")));
    ASSERT_TRUE(manager::set_value(s, "éclair", -2));
    ASSERT_TRUE(manager::set_value(s, "beta", "x\"\n"));
    ASSERT_TRUE(manager::set_value(s, "Alpha", 1.5));
    const std::string expected =
        "{\n"
        "  \"Alpha\": 1.5,\n"
        "  \"beta\": \"x\\\"\\n\",\n"
        "  \"zeta\": {\n"
        "    \"a\": \"ключ ✓\",\n"
        "    \"b\": [\n"
        "      1,\n"
        "      {\n"
        "        \"x\": null,\n"
        "        \"y\": true\n"
        "      }\n"
        "    ],\n"
        "    \"c\": {},\n"
        "    \"d\": []\n"
        "  },\n"
        "  \"éclair\": -2\n"
        "}";
    EXPECT_EQ(plaintext(), expected);
    // The file is a 12-byte nonce, ciphertext exactly as long as the plaintext, and a 16-byte tag,
    // with no header or padding.
    EXPECT_EQ(read_bytes(store_file()).size(), 12 + expected.size() + 16);
    // What comes back keeps the stored (sorted) order.
    EXPECT_EQ(manager::get_value(s, "zeta")->dump(), R"({"a":"ключ ✓","b":[1,{"x":null,"y":true}],"c":{},"d":[]})");
}

TEST_F(StoreTest, FirstRunReadsNullAndCreatesNothingThenTheFirstSetCreatesAnOwnerOnlyFile) {
    const auto s = store();
    EXPECT_EQ(manager::get_value(s, "accounts").value(), Json(nullptr));
    // Reading must not even create the folder; SetUp leaves it absent so that this can be seen.
    EXPECT_FALSE(fs::exists(folder()));
    ASSERT_TRUE(manager::set_value(s, "k", 1));
    const std::string text = "{\n  \"k\": 1\n}";
    EXPECT_EQ(plaintext(), text);
    // The text is 12 characters long, so the file has 12 + 12 + 16 = 40 bytes.
    EXPECT_EQ(fs::file_size(store_file()), 12 + text.size() + 16);
    if (test::kOwnerOnlyChecked) {
        EXPECT_TRUE(test::owner_only(store_file()));
    }
    // A missing file is an ordinary first run, so neither the read nor the set reports anything.
    EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(StoreTest, AnExistingLooserFileBecomesOwnerOnlyOnTheNextSet) {
    const auto s = store();
    ASSERT_TRUE(manager::set_value(s, "k", 1));
    ASSERT_TRUE(test::open_to_everybody(store_file()));
    if (test::kOwnerOnlyChecked) {
        ASSERT_FALSE(test::owner_only(store_file()));
    }
    // A temporary file already there, open to everybody, must neither block the next set nor pass
    // its loose permissions on to the store file. It has to be gone once the set succeeds.
    write_text(store_file().string() + ".tmp", "left over from a crash");
    ASSERT_TRUE(test::open_to_everybody(store_file().string() + ".tmp"));
    ASSERT_TRUE(manager::set_value(s, "k", 2));
    if (test::kOwnerOnlyChecked) {
        EXPECT_TRUE(test::owner_only(store_file()));
    }
    EXPECT_FALSE(fs::exists(store_file().string() + ".tmp"));
    EXPECT_EQ(manager::get_value(s, "k").value(), Json(2));
}

TEST_F(StoreTest, SetReplacesStoresNullAndComparesNamesExactly) {
    const auto s = store();
    const struct {
        std::string name;
        Json value;
    } writes[]{
        {"account", Json::parse(R"({"login":"a"})")},
        {"Account", 7},
        {"account", Json::parse(R"({"login":"b"})")},
        {"cleared", "x"},
        {"cleared", nullptr},
    };
    // The writes run in order, so the second "account" replaces the first value whole, while
    // "Account" stays a separate entry.
    for (const auto& w : writes) ASSERT_TRUE(manager::set_value(s, w.name, w.value)) << w.name;
    const std::pair<std::string, Json> reads[]{
        {"account", Json::parse(R"({"login":"b"})")},
        {"Account", 7},
        {"ACCOUNT", nullptr},
        {"cleared", nullptr},
        {"never", nullptr},
    };
    // A stored null and a name that was never set both read as null. Only the plaintext check
    // below shows that "cleared" is still an entry in the file.
    for (const auto& [name, value] : reads) EXPECT_EQ(manager::get_value(s, name).value(), value) << name;
    EXPECT_EQ(plaintext(), "{\n  \"Account\": 7,\n  \"account\": {\n    \"login\": \"b\"\n  },\n  \"cleared\": null\n}");
}

TEST_F(StoreTest, EveryWriteTakesAFreshNonce) {
    const auto s = store();
    ASSERT_TRUE(manager::set_value(s, "k", "same"));
    const auto first = read_bytes(store_file());
    ASSERT_TRUE(manager::set_value(s, "k", "same"));
    const auto second = read_bytes(store_file());
    // Key and text are the same in both writes, so the first 12 bytes, the nonce, are what must
    // make the files differ.
    EXPECT_NE(std::vector(first.begin(), first.begin() + 12), std::vector(second.begin(), second.begin() + 12));
    EXPECT_NE(first, second);
    EXPECT_EQ(manager::open_store(first, key_source()), manager::open_store(second, key_source()));
    // The comparison above would also hold if both files failed to open with the same error, so
    // one of them has to be shown to open.
    EXPECT_TRUE(manager::open_store(first, key_source()));
}

TEST_F(StoreTest, DamagedFilesFailBothCommandsAndStayAsTheyWere) {
    ASSERT_TRUE(manager::set_value(store(), "k", "value"));
    const auto good = read_bytes(store_file());
    // The good file has 46 bytes: nonce 0 to 11, ciphertext of the 18-character text 12 to 29, tag
    // 30 to 45. Ten bytes cannot hold a nonce and give "data is bad". Twenty bytes leave 8 after
    // the nonce, too few for a tag; 28 leave exactly 16, but those are not a valid tag. The last
    // three cases flip one bit in each part of the file, and all must fail to decrypt.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string error;
    } cases[]{
        {"10 bytes", {good.begin(), good.begin() + 10}, "data is bad"},
        {"empty", {}, "data is bad"},
        {"20 bytes", {good.begin(), good.begin() + 20}, "fail decrypt Error"},
        {"28 bytes", {good.begin(), good.begin() + 28}, "fail decrypt Error"},
        {"nonce byte", [&] { auto b = good; b[3] ^= 0x40; return b; }(), "fail decrypt Error"},
        {"ciphertext byte", [&] { auto b = good; b[14] ^= 0x01; return b; }(), "fail decrypt Error"},
        {"tag byte", [&] { auto b = good; b.back() ^= 0x80; return b; }(), "fail decrypt Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(store_file(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        expect_both_fail(store(), store_file(), c.error);
    }
}

TEST_F(StoreTest, AFileOfAnotherKeyFailsBothCommandsAndIsNeverOverwritten) {
    ASSERT_TRUE(manager::set_value(store(), "k", "value"));
    auto other_constant = store();
    // Flips one bit in the constant's last byte. The key depends on the constant as well as on the
    // machine value, so either one changing is enough to lock the file.
    other_constant.key_source.constant[31] ^= 0x01;
    expect_both_fail(other_constant, store_file(), "fail decrypt Error");
#ifndef _WIN32
    // Another machine (the test's identifier file; Windows reads the system's own value).
    auto other_machine = store();
    other_machine.key_source.machine.file = root_ / "other-machine-id";
    write_text(other_machine.key_source.machine.file, "4f6c1e0a9b2d4c7e8f1a2b3c4d5e6f71\n");
    expect_both_fail(other_machine, store_file(), "fail decrypt Error");
#endif
    // The right key still opens the file, so the failed sets did not replace it with a store under
    // their own key.
    EXPECT_EQ(manager::get_value(store(), "k").value(), Json("value"));
}

TEST_F(StoreTest, APlaintextThatIsNotAnObjectIsReportedAndReplaced) {
    // The file decrypts well but holds an array. A get reports that, writes an empty object back
    // and answers null, so a read can write to the disk here.
    seal_as_file("[]");
    EXPECT_EQ(manager::get_value(store(), "k").value(), Json(nullptr));
    EXPECT_TRUE(diagnostics_.str().starts_with("fail parse json ")) << diagnostics_.str();
    EXPECT_TRUE(diagnostics_.str().ends_with("\n"));
    EXPECT_EQ(plaintext(), "{}");
    if (test::kOwnerOnlyChecked) {
        EXPECT_TRUE(test::owner_only(store_file()));
    }

    // The stream collects everything since SetUp, so it is emptied before each step that checks
    // how its text starts.
    diagnostics_.str("");
    seal_as_file("[]");
    // A set starts from an empty object in this case and writes once, with its own value in it.
    // Its report has another prefix than the one from get.
    ASSERT_TRUE(manager::set_value(store(), "k", Json::array({1})));
    EXPECT_TRUE(diagnostics_.str().starts_with("fail parse: ")) << diagnostics_.str();
    EXPECT_EQ(plaintext(), "{\n  \"k\": [\n    1\n  ]\n}");

    diagnostics_.str("");
    seal_as_file("{\"broken\": ");
    EXPECT_EQ(manager::get_value(store(), "broken").value(), Json(nullptr));
    EXPECT_TRUE(diagnostics_.str().starts_with("fail parse json ")) << diagnostics_.str();
}

// The store is read like any document from outside (a program of the player's can rewrite it):
// nesting past the bound is a plaintext that does not parse, and its error quotes nothing of the
// store. The launcher never writes a store its reader would refuse: that value is not set.
TEST_F(StoreTest, TheStoreIsBoundedLikeEveryDocumentFromOutside) {
    // Builds arrays nested `depth` deep: deep(1) is [] and deep(3) is [[[]]].
    const auto deep = [](std::size_t depth) {
        Json value = Json::array();
        for (std::size_t i = 1; i < depth; ++i) value = Json::array({value});
        return value;
    };
    // The surrounding object adds a level, so 64 arrays make 65 levels, one past the bound. The
    // whole store is then replaced, including the password entry that was readable in itself.
    seal_as_file(R"({"password": "hunter2-secret", "deep": )" + deep(64).dump() + "}");
    EXPECT_EQ(manager::get_value(store(), "password").value(), Json(nullptr));
    EXPECT_EQ(diagnostics_.str(), "fail parse json the JSON document nests deeper than 64 levels\n");
    EXPECT_EQ(plaintext(), "{}");

    diagnostics_.str("");
    // The comma is missing right after the secret, where a parser's message would be likeliest to
    // quote the text nearby.
    seal_as_file(R"({"password": "hunter2-secret" "broken"})");
    EXPECT_EQ(manager::get_value(store(), "password").value(), Json(nullptr));
    EXPECT_EQ(diagnostics_.str().find("hunter2"), std::string::npos) << diagnostics_.str();

    ASSERT_TRUE(manager::set_value(store(), "kept", 1));
    ASSERT_TRUE(manager::set_value(store(), "deep", deep(63)));  // 64 levels with the store's own object
    const auto before = read_bytes(store_file());
    // With the store's object this would be 65 levels. The set fails before anything is written,
    // so the earlier entries survive; written out, the next read would have discarded them all.
    const auto refused = manager::set_value(store(), "deeper", deep(64));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "fail serialize json the JSON document nests deeper than 64 levels");
    EXPECT_EQ(read_bytes(store_file()), before);
    EXPECT_EQ(manager::get_value(store(), "kept").value(), Json(1));
}

TEST_F(StoreTest, DecryptedBytesThatAreNotUtf8FailWithTheirOwnTexts) {
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte. Unlike text that is
    // valid but not an object, this is not reset to an empty store: both commands fail and the
    // file stays.
    seal_as_file("{\"k\": \"\xC3\x28\"}");
    const auto before = read_bytes(store_file());
    auto got = manager::get_value(store(), "k");
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().message.starts_with("fail convert decrypted data invalid utf-8")) << got.error().message;
    auto set = manager::set_value(store(), "k", 1);
    ASSERT_FALSE(set);
    EXPECT_TRUE(set.error().message.starts_with("fail convert to str: invalid utf-8")) << set.error().message;
    EXPECT_EQ(read_bytes(store_file()), before);
}

// The machine identifier file's rules; the Windows registry value's are platform_windows_tests'.
#ifndef _WIN32
TEST_F(StoreTest, MachineValueFailuresUseTheirPrefixes) {
    ASSERT_TRUE(manager::set_value(store(), "k", 1));
    fs::create_directory(root_ / "a-folder");
    // A missing file and a folder in its place get different prefixes. The store file itself is
    // good here, so the failure comes from deriving the key alone.
    const struct {
        fs::path source;
        std::string error;
    } cases[]{
        {root_ / "missing", "don't open regedit " + test::missing_file_text()},
        {root_ / "a-folder", "don't read cryptography " + test::folder_as_file_text()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto s = store();
        s.key_source.machine.file = c.source;
        expect_both_fail(s, store_file(), c.error);
        // With no file yet, the first set fails the same way and writes nothing.
        auto fresh = s;
        fresh.folder = root_ / "fresh";
        auto set = manager::set_value(fresh, "k", 1);
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error().message, c.error);
        EXPECT_FALSE(fs::exists(root_ / "fresh" / manager::kStoreFileName));
    }
}

TEST_F(StoreTest, TheMachineValueIsTheFilesLineWithoutItsLineEnd) {
    // One line end or trailing NULs are dropped, but a leading space counts as part of the value
    // and gives another key. The NUL case passes its length, 32 digits + 2, because a plain
    // literal would stop at the first NUL.
    const struct {
        std::string contents;
        bool same_key;
    } cases[]{
        {"4f6c1e0a9b2d4c7e8f1a2b3c4d5e6f70", true},
        {"4f6c1e0a9b2d4c7e8f1a2b3c4d5e6f70\r\n", true},
        {std::string("4f6c1e0a9b2d4c7e8f1a2b3c4d5e6f70\0\0", 34), true},
        {"4f6c1e0a9b2d4c7e8f1a2b3c4d5e6f71\n", false},
        {" 4f6c1e0a9b2d4c7e8f1a2b3c4d5e6f70\n", false},
    };
    // The reference comes from the file SetUp wrote, which ends in "\n", so that ending is covered
    // too.
    const auto reference = manager::derive_store_key(key_source());
    ASSERT_TRUE(reference) << reference.error().message;
    for (const auto& c : cases) {
        auto source = key_source();
        source.machine.file = root_ / "variant";
        write_text(source.machine.file, c.contents);
        auto key = manager::derive_store_key(source);
        ASSERT_TRUE(key) << key.error().message;
        EXPECT_EQ(*key == *reference, c.same_key) << c.contents;
    }
}

#endif

TEST_F(StoreTest, FolderAndWriteFailuresUseTheirPrefixes) {
    auto no_folder = store();
    // The folder can hold an error instead of a path; each command puts its own prefix before that
    // error's text.
    no_folder.folder = std::unexpected(Error{ErrorKind::NotConnected, "no home"});
    EXPECT_EQ(manager::get_value(no_folder, "k").error().message, "dont found app dir no home");
    EXPECT_EQ(manager::set_value(no_folder, "k", 1).error().message, "not found app dir no home");

    write_text(root_ / "plain-file", "");
    auto under_a_file = store();
    // No folder can be created below a plain file. Only the start and the end of the message are
    // compared, which leaves the path and system text between them open.
    under_a_file.folder = root_ / "plain-file" / "app";
    auto created = manager::set_value(under_a_file, "k", 1);
    ASSERT_FALSE(created);
    EXPECT_TRUE(created.error().message.starts_with("not created dir ")) << created.error().message;
    EXPECT_TRUE(created.error().message.ends_with(")")) << created.error().message;

    // A folder where the temporary file would go makes every write fail (also for root).
    ASSERT_TRUE(manager::set_value(store(), "k", 1));
    const auto before = read_bytes(store_file());
    fs::create_directory(store_file().string() + ".tmp");
    EXPECT_EQ(manager::set_value(store(), "k", 2).error().message, "fail write file " + test::already_there_text());
    EXPECT_EQ(read_bytes(store_file()), before);
    // A get that has to replace a non-object also writes, so the blocked temporary file makes the
    // read fail. It must return that error rather than null, and leave the old bytes alone.
    seal_as_file("[]");
    const auto not_an_object = read_bytes(store_file());
    EXPECT_EQ(manager::get_value(store(), "k").error().message, "fail write json " + test::already_there_text());
    EXPECT_EQ(read_bytes(store_file()), not_an_object);
}

// Another program of the player's turns the launcher's folder into a link to a folder of its
// choosing (on Windows the launcher writes there with administrator rights): nothing is written
// through it, and both writes fail.
TEST_F(StoreTest, AStoreFolderThatIsALinkIsNeverWrittenThrough) {
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    // The link takes the place of the store folder, which no set has created yet at this point.
    if (!test::plant_folder_link(elsewhere, folder())) GTEST_SKIP() << "no folder link can be made here";
    const auto set = manager::set_value(store(), "k", 1);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message, "fail write file a link, never followed");
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // A plaintext that is not an object would be rewritten by a read: not through the link either.
    seal_as_file("[]");
    const auto not_an_object = read_bytes(elsewhere / manager::kStoreFileName);
    const auto got = manager::get_value(store(), "k");
    EXPECT_EQ(got ? std::string() : got.error().message, "fail write json a link, never followed");
    EXPECT_EQ(read_bytes(elsewhere / manager::kStoreFileName), not_an_object);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);  // no temporary file either
    test::remove_tree(folder());
}

TEST_F(StoreTest, AStoreFileThatCannotBeReadFailsWithTheSystemsText) {
    fs::create_directories(store_file());  // a folder where the file should be
    // The two commands' texts differ only in the colon after "file", so each is compared in full.
    EXPECT_EQ(manager::get_value(store(), "k").error().message, "fail read file " + test::folder_as_file_text());
    EXPECT_EQ(manager::set_value(store(), "k", 1).error().message, "fail read file: " + test::folder_as_file_text());
}

}  // namespace
