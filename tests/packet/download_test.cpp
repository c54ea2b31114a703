/*
 * Tests the download of a build's files: client_update runs against scripted loopback servers and
 * a temporary game folder, and the bytes sent, the files left on disk, the error text and the
 * progress events are checked. Byte helpers assemble the server's side of the protocol, listing()
 * makes a catalogue that matches chosen contents, and download() joins the pieces into one run.
 * Where timing matters, a promise holds back part of the server's answer until an event has been
 * seen. The last tests take the throttle, the progress figures and the pause flags on their own,
 * without a server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "common/utf8_path.hpp"
#include "dripping_server.hpp"
#include "packet/impl/download.hpp"
#include "platform/child_process.hpp"
#include "platform/sync.hpp"
#include "sample_output.hpp"
#include "scripted_server.hpp"
#include "support/loopback_peer.hpp"
#include "support/md5_of.hpp"
#include "support/test_stream.hpp"
#include "wire_bytes.hpp"

using namespace quill;
using namespace quill::test;
namespace fs = std::filesystem;

namespace {

const std::string kId = "main-1";
const std::string kToken = "access-token-value";

// The form in which the catalogue and the requests name a file. The prefix is 17 bytes long, so
// "a.txt" becomes a name of 22 bytes, a number the test of exact bytes relies on.
std::string name_of(const std::string& inside) { return "../output/" + kId + "/" + inside; }

// A fresh folder holding the game folder "game", removed with the object.
class Folder {
public:
    // The process id and a random number keep test processes running side by side out of each
    // other's folders.
    Folder()
        : root_(fs::temp_directory_path() / ("quill-download-" + std::to_string(platform::current_process_id()) + "-" +
                                             std::to_string(std::random_device{}()))) {
        fs::create_directories(game());
    }
    ~Folder() {
        // With an error code the removal does not throw on a file it cannot delete, which in a
        // destructor would end the test program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A copy would remove the same folder a second time, and while the other object still used it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    fs::path root() const { return root_; }
    fs::path game() const { return root() / "game"; }
    void write(const std::string& inside, const std::string& contents) const {
        // Creates the parents first. This is also how a case puts a folder where a file should go:
        // writing "blocked.txt/inner" makes "blocked.txt" a folder.
        fs::create_directories((game() / inside).parent_path());
        std::ofstream(game() / inside, std::ios::binary) << contents;
    }
    // The file's contents, or nullopt when there is no file.
    std::optional<std::string> read(const std::string& inside) const {
        // A folder of that name counts as no file too. An existing empty file gives "" instead, so
        // the tests can tell the two apart.
        if (!fs::is_regular_file(game() / inside)) return std::nullopt;
        std::ifstream in(game() / inside, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every file left anywhere below the root that is not a finished file: a temporary one.
    std::vector<std::string> temporary_files() const {
        std::vector<std::string> found;
        // Starts at the root and not at the game folder, so a temporary file written one level too
        // high is found as well.
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            if (entry.path().extension() == ".part") found.push_back(utf8_of(entry.path()));
        }
        return found;
    }

private:
    fs::path root_;
};

// Collects the progress events of one download and can react to each as it arrives. The sink may
// be called from another thread than the test's, so the list is guarded by a mutex and list()
// returns a copy. The sink refers to this object, which must therefore outlive the download.
class Events {
public:
    packet::ProgressSink sink() {
        return [this](const Json& payload) {
            std::function<void(const Json&)> hook;
            {
                std::lock_guard lock(mutex_);
                list_.push_back(payload);
                // Copied under the lock but called after it is released, so a hook may call list()
                // without deadlocking and a slow hook does not hold up a reader.
                hook = on_event;
            }
            if (hook) hook(payload);
        };
    }
    std::vector<Json> list() const {
        std::lock_guard lock(mutex_);
        return list_;
    }
    std::function<void(const Json&)> on_event;  // set before the download starts

private:
    mutable platform::Mutex mutex_;
    std::vector<Json> list_;
};

catalogue::Output sample_output() { return decode_json<catalogue::Output>(sample_output_json(kId)).value(); }

// The sample build listing the files `inside` → contents (the catalogue's size and digest of
// them). Its verify_components look at "client/mods" only.
catalogue::Output listing(const std::map<std::string, std::string>& files) {
    // The rest of the sample build is kept; only the files and the components to verify are
    // replaced. Size and digest are computed from the given contents, so a server that sends other
    // bytes disagrees with the catalogue.
    catalogue::Output output = sample_output();
    output.files.clear();
    for (const auto& [inside, contents] : files) {
        output.files.push_back(catalogue::FileMeta{name_of(inside), static_cast<std::int32_t>(contents.size()), md5_of(contents),
                                                   fs::path(inside).filename().string()});
    }
    output.verify_components = {{"mods"}, {}};
    return output;
}

// The default of 0 means no speed limit, as the ChunkDue test shows.
config::Settings settings_for(const Folder& folder, std::int32_t range_kb = 0) {
    config::Settings settings;
    settings.game_dir = utf8_of(folder.game());
    settings.network.range_kb = range_kb;
    return settings;
}

struct Run {
    bool answer;
    std::string errors;
};

// Runs one whole download and returns the answer with everything written to the error stream. The
// default catalogue is the plain sample build; tests that expect a file to be placed pass a
// listing() of it, because a file missing from the catalogue is refused.
Run download(std::optional<stream::Stream> stream, const config::Settings& settings, const std::vector<catalogue::FileRequest>& files,
             Events& events, packet::PauseRegistry& pauses, const catalogue::Output& output = sample_output()) {
    std::ostringstream errors;
    const bool answer = packet::client_update(stream, output, settings, kToken, files, pauses, events.sink(), errors);
    return {answer, errors.str()};
}

std::uint64_t total_of(const std::vector<catalogue::FileRequest>& files) {
    std::uint64_t total = 0;
    // Meant for small sizes that are not negative: the cast would turn a negative one into a huge
    // number, and the sum wraps. The test of huge totals states its expected value itself.
    for (const auto& f : files) total += static_cast<std::uint64_t>(f.size);
    return total;
}

// The server's side, piece by piece.
const WireBytes kAdmitted{0x01};
// The same byte means different things by position. After the admission comes one boolean for the
// whole build, then for each requested file one that says whether it is sent. If it is, another
// says whether contents follow, and if so a 64-bit length comes before the chunks.
const WireBytes kServes{0x01};
const WireBytes kSkipped{0x00};
const WireBytes kEmptyFile{0x01, 0x00};
WireBytes contents_follow(std::uint64_t announced) { return join({{0x01, 0x01}, int64(announced)}); }
// Fixed-length form: the chunk's number in the header's high half, the negated length in its low half.
WireBytes fixed_chunk(std::string_view bytes, std::uint32_t number = 1) {
    // For 5 bytes as chunk 1 the low half is 0 - 5 = FFFFFFFB and the header is 00000001FFFFFFFB.
    // The bytes follow without a length of their own.
    return join({int64((std::uint64_t{number} << 32) | (0u - static_cast<std::uint32_t>(bytes.size()))), raw(bytes)});
}
// Here the header is the plain size and the bytes carry their own VarInt length: "56789" is a
// header of 5, the byte 05, then the text. Do not pass an empty string: its header would be 0,
// which ends the file.
WireBytes prefixed_chunk(std::string_view bytes) { return join({int64(bytes.size()), prefixed(bytes)}); }
const WireBytes kEndOfFile = int64(0);

// Everything the client sends up to and including the requests for `names`.
std::size_t client_bytes(const std::vector<std::string>& names) {
    // A request is a marker byte, a 4-byte length, then the name with its own VarInt length; an
    // empty name stops after the first two. "data.bin" has a full name of 25 bytes and so takes 1
    // + 4 + 1 + 25 = 31. Cases in which the server closes use this sum, so that the requests have
    // arrived first: closing a TCP connection with unread bytes can reset it and lose the answer.
    std::size_t total = kHandshakeLength + prefixed(kId).size() + prefixed(kToken).size();
    for (const auto& name : names) total += 1 + 4 + (name.empty() ? 0 : varint(static_cast<std::uint32_t>(name.size())).size() + name.size());
    return total;
}

void expect_last_event_final(const Events& events, std::uint64_t requested_total) {
    const auto list = events.list();
    // Must be an ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), packet::final_progress_payload(requested_total));
    // A tick after the last byte but before the end is seen may already report 100; none goes back.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        EXPECT_LE(list[i]["progress"].get<int>(), 100) << list[i].dump();
        if (i > 0) {
            EXPECT_GE(list[i]["progress"].get<int>(), list[i - 1]["progress"].get<int>()) << list[i].dump();
        }
    }
}

TEST(ClientUpdate, ExactBytesSent) {
    Folder folder;
    folder.write("a.txt", "old");
    // Padded with 183 letters to 200 bytes in all. A length above 127 needs a VarInt of two bytes:
    // C8 01 is 72 + 128.
    const std::string long_name = name_of(std::string(200 - name_of("").size(), 'x'));
    const std::vector<catalogue::FileRequest> files{{name_of("a.txt"), 3}, {"", 0}, {long_name, 0}};
    // The build is served and each of the three files is skipped, so no contents are needed and
    // the test is about the requests alone.
    ScriptedServer server({{join({kAdmitted, kServes, kSkipped, kSkipped, kSkipped})}});
    Events events;
    packet::PauseRegistry pauses;
    const auto run = download(stream_to(server.port()), settings_for(folder), files, events, pauses);

    const auto sent = server.received();
    ASSERT_GE(sent.size(), kHandshakeLength);
    EXPECT_EQ(sent[kHandshakeLength - 1], 6);  // Download
    const WireBytes after_handshake(sent.begin() + kHandshakeLength, sent.end());
    // The length of a name is sent twice, as a 32-bit number and again as the VarInt in front of
    // the text: 22 and 22 for the first file.
    EXPECT_EQ(after_handshake, join({prefixed(kId), prefixed(kToken),
                                     {0x01}, int32(22), {22}, raw(name_of("a.txt")),
                                     {0x01}, int32(0),  // an empty name: its length and nothing more
                                     {0x01}, int32(200), {0xC8, 0x01}, raw(long_name)}));
    EXPECT_EQ(folder.read("a.txt"), "old");  // skipped: untouched
    EXPECT_FALSE(run.answer);                 // the empty name has no place in the game folder
    expect_last_event_final(events, 3);
}

TEST(ClientUpdate, Outcomes) {
    using Files = std::map<std::string, std::optional<std::string>>;  // nullopt: no file there
    struct Case {
        std::string name;
        // Each entry needs contents, because the loop below dereferences it. Only "after" uses
        // nullopt.
        Files before;
        std::map<std::string, std::string> catalogue;  // what the build lists: inside → contents
        std::vector<catalogue::FileRequest> files;
        std::vector<ScriptedServer::Piece> answer;  // after the admission
        ScriptedServer::End end;
        bool expected;
        // Only the names given here are looked at; a leftover temporary file is caught by a
        // separate check.
        Files after;
        std::string logged;  // a part of what stderr says; empty: nothing
    };
    // The connection stays open after the last piece, so the failure has to come from the client's
    // own check of the data and not from a lost connection.
    const auto keep = ScriptedServer::End::ReadUntilClientCloses;
    const auto close = ScriptedServer::End::CloseAtOnce;
    // Two sorts of failure appear here. A refused name, a wrong digest, a short file or a file
    // that cannot be written leaves the stream in step: where another file follows, the contents
    // are read to their end and that file is still placed. Too many bytes, a bad chunk header or a
    // lost connection end the download, and "next.bin" never appears. In the digest case "evil" is
    // as long as "good", so only the MD5 tells them apart. The chunk of 1 GiB sends its header and
    // no contents: the size alone must be refused.
    const std::vector<Case> cases{
        {"first boolean false", {}, {{"a.txt", "abc"}}, {{name_of("a.txt"), 3}}, {{kSkipped}}, keep, false, {{"a.txt", std::nullopt}},
         "the server does not serve this build"},
        {"skipped, empty and both chunk forms",
         {{"skip.txt", "keep"}, {"empty.txt", "was full"}},
         {{"skip.txt", "keep"}, {"empty.txt", ""}, {"dir/deep/data.bin", "0123456789"}},
         {{name_of("skip.txt"), 4}, {name_of("empty.txt"), 0}, {name_of("dir/deep/data.bin"), 10}},
         {{join({kServes, kSkipped, kEmptyFile, contents_follow(10), fixed_chunk("01234"), prefixed_chunk("56789"), kEndOfFile})}},
         // A skipped file is not downloaded: the answer is false, or the caller would check, find
         // it missing and download again for as long as the server skips it.
         keep, false, {{"skip.txt", "keep"}, {"empty.txt", ""}, {"dir/deep/data.bin", "0123456789"}},
         "the server did not send ../output/main-1/skip.txt"},
        {"more bytes than requested", {{"data.bin", "old"}}, {{"data.bin", "0123"}, {"next.bin", "xy"}},
         {{name_of("data.bin"), 4}, {name_of("next.bin"), 2}},
         {{join({kServes, contents_follow(4), fixed_chunk("0123"), fixed_chunk("4")})}}, keep, false, {{"data.bin", "old"}, {"next.bin", std::nullopt}},
         "the server sent more than the 4 bytes of ../output/main-1/data.bin"},
        // Only a whole file takes the place of the one there.
        {"fewer bytes than requested", {{"data.bin", "good"}}, {{"data.bin", "good"}}, {{name_of("data.bin"), 4}},
         {{join({kServes, contents_follow(4), fixed_chunk("012"), kEndOfFile})}}, keep, false, {{"data.bin", "good"}},
         "received 3 of the 4 bytes of ../output/main-1/data.bin"},
        {"empty for a size that is not", {{"data.bin", "good"}}, {{"data.bin", "good"}}, {{name_of("data.bin"), 4}},
         {{join({kServes, kEmptyFile})}}, keep, false, {{"data.bin", "good"}}, "received 0 of the 4 bytes of ../output/main-1/data.bin"},
        // Only a file the check would find right takes the place of one there: anything else would
        // be downloaded again at every press of play.
        {"a checked file of another digest", {{"data.bin", "good"}, {"client/mods/a.jar", "good"}},
         {{"data.bin", "good"}, {"client/mods/a.jar", "good"}}, {{name_of("data.bin"), 4}, {name_of("client/mods/a.jar"), 4}},
         {{join({kServes, contents_follow(4), fixed_chunk("evil"), kEndOfFile, contents_follow(4), prefixed_chunk("evil"), kEndOfFile})}},
         keep, false, {{"data.bin", "good"}, {"client/mods/a.jar", "good"}},
         "file not written: ../output/main-1/client/mods/a.jar: its MD5 differs from the catalogue's"},
        // The player's own files under "client" are never checked: an operator's stale digest for
        // one must not block every installation, so it is placed, and said.
        {"an unchecked file of another digest", {{"client/options.txt", "mine"}}, {{"client/options.txt", "stale"}},
         {{name_of("client/options.txt"), 5}}, {{join({kServes, contents_follow(5), fixed_chunk("fresh"), kEndOfFile})}}, keep, true,
         {{"client/options.txt", "fresh"}}, "placed although its MD5 differs from the catalogue's: ../output/main-1/client/options.txt"},
        {"an unchecked file that is short", {{"client/options.txt", "mine"}}, {{"client/options.txt", "stale"}},
         {{name_of("client/options.txt"), 5}}, {{join({kServes, contents_follow(5), fixed_chunk("fre"), kEndOfFile})}}, keep, false,
         {{"client/options.txt", "mine"}}, "received 3 of the 5 bytes"},
        {"a file the catalogue does not list", {}, {{"listed.bin", "ok"}}, {{name_of("unlisted.bin"), 2}, {name_of("listed.bin"), 2}},
         {{join({kServes, contents_follow(2), prefixed_chunk("ok"), kEndOfFile, contents_follow(2), prefixed_chunk("ok"), kEndOfFile})}},
         keep, false, {{"unlisted.bin", std::nullopt}, {"listed.bin", "ok"}},
         "refused a file the build's catalogue does not list: ../output/main-1/unlisted.bin"},
        {"negative chunk header", {{"data.bin", "old"}}, {{"data.bin", "0123"}}, {{name_of("data.bin"), 4}},
         {{join({kServes, contents_follow(4), int64(~std::uint64_t{0})})}}, keep, false, {{"data.bin", "old"}},
         "Invalid chunk header -1"},
        {"a chunk of 1 GiB announced", {}, {{"data.bin", "0123"}}, {{name_of("data.bin"), 4}},
         {{kServes}, {join({contents_follow(4), int64((std::uint64_t{1} << 32) | (0u - (1u << 30)))}), {}, client_bytes({name_of("data.bin")})}},
         close, false,
         {{"data.bin", std::nullopt}}, "exceeds the limit"},
        {"server closes mid-file", {}, {{"first.txt", "ok"}, {"data.bin", "0123456789"}}, {{name_of("first.txt"), 2}, {name_of("data.bin"), 10}},
         {{join({kServes, contents_follow(2), prefixed_chunk("ok"), kEndOfFile})},
          {join({contents_follow(10), fixed_chunk("01234")}), {}, client_bytes({name_of("first.txt"), name_of("data.bin")})}},
         close, false, {{"first.txt", "ok"}, {"data.bin", std::nullopt}}, "ended early"},
        {"a name leading outside the game folder", {}, {{"../../evil.txt", "evil"}, {"ok.txt", "ok"}},
         {{name_of("../../evil.txt"), 4}, {name_of("ok.txt"), 2}},
         {{join({kServes, contents_follow(4), prefixed_chunk("evil"), kEndOfFile, contents_follow(2), prefixed_chunk("ok"),
                 kEndOfFile})}},
         keep, false, {{"ok.txt", "ok"}, {"../evil.txt", std::nullopt}, {"../../evil.txt", std::nullopt}},
         "refused a file outside the game folder"},
        // Names that cannot be one file on both systems: written nowhere, the others still are.
        {"two names that differ only in case", {}, {{"mods/a.jar", "aa"}, {"Mods/A.jar", "AA"}, {"ok.txt", "ok"}},
         {{name_of("mods/a.jar"), 2}, {name_of("Mods/A.jar"), 2}, {name_of("ok.txt"), 2}},
         {{join({kServes, contents_follow(2), prefixed_chunk("aa"), kEndOfFile, contents_follow(2), prefixed_chunk("AA"),
                 kEndOfFile, contents_follow(2), prefixed_chunk("ok"), kEndOfFile})}},
         keep, false, {{"mods/a.jar", std::nullopt}, {"Mods/A.jar", std::nullopt}, {"ok.txt", "ok"}},
         "refused a name another differs from only in case: ../output/main-1/Mods/A.jar"},
        {"a device name", {}, {{"client/nul.txt", "no"}, {"ok.txt", "ok"}}, {{name_of("client/nul.txt"), 2}, {name_of("ok.txt"), 2}},
         {{join({kServes, contents_follow(2), prefixed_chunk("no"), kEndOfFile, contents_follow(2), prefixed_chunk("ok"), kEndOfFile})}},
         keep, false, {{"client/nul.txt", std::nullopt}, {"ok.txt", "ok"}},
         "refused a file outside the game folder: ../output/main-1/client/nul.txt"},
        // The server's names reach the error stream one line each, whatever they hold.
        {"a name that would break the line", {}, {{"a\nDownload: forged", "no"}}, {{name_of("a\nDownload: forged"), 2}},
         {{join({kServes, contents_follow(2), prefixed_chunk("no"), kEndOfFile})}}, keep, false, {},
         "refused a file outside the game folder: ../output/main-1/a\\x0aDownload: forged\n"},
        // A folder stands where the file should go: it cannot be written, the next file still is.
        {"an unwritable file, then the rest", {{"blocked.txt/inner", "x"}}, {{"blocked.txt", "abc"}, {"after.txt", "ok"}},
         {{name_of("blocked.txt"), 3}, {name_of("after.txt"), 2}},
         {{join({kServes, contents_follow(3), fixed_chunk("abc"), kEndOfFile, contents_follow(2), fixed_chunk("ok"), kEndOfFile})}},
         keep, false, {{"blocked.txt/inner", "x"}, {"after.txt", "ok"}}, "file not written"},
        {"an unwritable empty file, then the rest", {{"blocked.txt/inner", "x"}}, {{"blocked.txt", ""}, {"after.txt", "ok"}},
         {{name_of("blocked.txt"), 0}, {name_of("after.txt"), 2}},
         {{join({kServes, kEmptyFile, contents_follow(2), prefixed_chunk("ok"), kEndOfFile})}}, keep, false,
         {{"blocked.txt/inner", "x"}, {"after.txt", "ok"}}, "file not written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        for (const auto& [inside, contents] : c.before) folder.write(inside, *contents);
        // The admission is a piece of its own in front of the case's answer, so the cases begin
        // with the boolean for the build.
        std::vector<ScriptedServer::Piece> pieces{{kAdmitted}};
        pieces.insert(pieces.end(), c.answer.begin(), c.answer.end());
        ScriptedServer server(pieces, c.end);
        Events events;
        packet::PauseRegistry pauses;
        const auto run = download(stream_to(server.port()), settings_for(folder), c.files, events, pauses, listing(c.catalogue));
        EXPECT_EQ(run.answer, c.expected);
        // Compares optionals, so nullopt demands that there is no file, while "" demands an empty
        // one.
        for (const auto& [inside, contents] : c.after) EXPECT_EQ(folder.read(inside), contents) << inside;
        EXPECT_EQ(folder.temporary_files(), std::vector<std::string>{});
        if (c.logged.empty()) {
            EXPECT_EQ(run.errors, "");
        } else {
            // Only a part is searched for, because a case may write several lines and name one.
            EXPECT_NE(run.errors.find(c.logged), std::string::npos) << run.errors;
        }
        // The access token must not reach the error output in any case, whatever went wrong.
        EXPECT_EQ(run.errors.find(kToken), std::string::npos);
        // The closing event is due after failures too, and it carries the total that was
        // requested, not what arrived.
        expect_last_event_final(events, total_of(c.files));
    }
}

TEST(ClientUpdate, NoServerAnswersFalseWithTheLastEvent) {
    Folder folder;
    const std::vector<catalogue::FileRequest> files{{name_of("a.txt"), 2048}};
    // One stream that is refused on connecting and one that does not exist: both must still give
    // the closing event, so that whoever watches the progress sees an end.
    for (const auto& stream : {std::optional(stream_to(closed_port())), std::optional<stream::Stream>()}) {
        Events events;
        packet::PauseRegistry pauses;
        EXPECT_FALSE(download(stream, settings_for(folder), files, events, pauses).answer);
        expect_last_event_final(events, 2048);
    }
}

// Sizes from the page that add up past 64 bits: the requested total stays at the top.
TEST(ClientUpdate, ARequestedTotalPastSixtyFourBitsDoesNotWrap) {
    Folder folder;
    constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
    // Three are needed: two of the largest sizes add up to 2^64 - 2, which still fits in 64 bits,
    // and the third goes past it. The sum has to stop at the top instead of wrapping to a smaller
    // number.
    const std::vector<catalogue::FileRequest> files{{name_of("a"), kLargest}, {name_of("b"), kLargest}, {name_of("c"), kLargest}};
    Events events;
    packet::PauseRegistry pauses;
    EXPECT_FALSE(download(stream_to(closed_port()), settings_for(folder), files, events, pauses).answer);
    expect_last_event_final(events, std::numeric_limits<std::uint64_t>::max());
}

// Only bytes buy a chunk its time: chunks that bring none, one after another for ever, end the
// download at the deadline (before, they kept it alive until the player paused).
TEST(ClientUpdate, EndlessEmptyChunksEndAtTheDeadline) {
    Folder folder;
    const std::vector<catalogue::FileRequest> files{{name_of("data.bin"), 10}};
    // Half of the file arrives, then the second argument is repeated: a header with 1 in its high
    // half and 0 in its low half, and a prefixed length of 0. The header as a whole is not zero,
    // so this is an empty chunk and not the end of the file.
    DrippingServer server(join({kAdmitted, kServes, contents_follow(10), fixed_chunk("01234")}),
                          join({int64(0x00000001'00000000ull), {0x00}}));
    auto stream = stream_to(server.port());
    stream.timeout_ms = 1000;  // three seconds a chunk
    Events events;
    packet::PauseRegistry pauses;
    const auto run = download(stream, settings_for(folder), files, events, pauses);
    EXPECT_FALSE(run.answer);
    // A connection that closes early is also reported as "ended early"; the words after it show
    // that the deadline ended this one.
    EXPECT_NE(run.errors.find("ended early: The exchange took too long"), std::string::npos) << run.errors;
    EXPECT_EQ(folder.read("data.bin"), std::nullopt);
    EXPECT_EQ(folder.temporary_files(), std::vector<std::string>{});
}

TEST(ClientUpdate, EmptyListAnswersTrueWithoutConnecting) {
    Folder folder;
    Events events;
    packet::PauseRegistry pauses;
    // No context at all: any attempt to connect would fail.
    EXPECT_TRUE(download(std::nullopt, settings_for(folder), {}, events, pauses).answer);
    // Not even the closing event is sent, unlike in a download that starts and fails.
    EXPECT_TRUE(events.list().empty());
}

TEST(ClientUpdate, PauseBetweenTwoChunks) {
    Folder folder;
    // The sizes are chosen for the figure the hook waits for: 2048 + 4096 bytes are 6 KiB, reached
    // exactly when the first file and half of the second have arrived.
    const std::string first(2048, 'a');
    const std::string chunk(4096, 'b');
    const std::vector<catalogue::FileRequest> files{{name_of("first.bin"), 2048}, {name_of("second.bin"), 8192}, {name_of("third.bin"), 1}};
    // Holds back the server's second piece. Declared before the server, so it is destroyed after
    // it.
    std::promise<void> paused;
    ScriptedServer server({{join({kAdmitted, kServes, contents_follow(2048), prefixed_chunk(first), kEndOfFile, contents_follow(8192),
                                  fixed_chunk(chunk, 1)})},
                           {join({prefixed_chunk(chunk), kEndOfFile, contents_follow(1), prefixed_chunk("c"), kEndOfFile}),
                            paused.get_future().share()}});
    Events events;
    packet::PauseRegistry pauses;
    bool pause_sent = false;
    // Once the reporter has seen the first file and the first chunk of the second, pause: the
    // second chunk is held back until then.
    events.on_event = [&](const Json& payload) {
        // The flag lets this happen once: several events may show 6 KiB, and a second set_value
        // would throw.
        if (!pause_sent && payload["downloaded_kb"] == 6 && payload["progress"] != 100) {
            pause_sent = true;
            // The pause must come before the promise is set. The other way round, the rest of the
            // data could arrive and the second file be finished before the client saw the pause.
            pauses.pause(kId);
            paused.set_value();
        }
    };
    const auto run = download(stream_to(server.port()), settings_for(folder), files, events, pauses,
                              listing({{"first.bin", first}, {"second.bin", chunk + chunk}, {"third.bin", "c"}}));
    EXPECT_TRUE(pause_sent);
    EXPECT_FALSE(run.answer);
    // A file completed before the pause stays, the half-received one leaves neither a file nor a
    // temporary one, and the third is not placed.
    EXPECT_EQ(folder.read("first.bin"), first);
    EXPECT_EQ(folder.read("second.bin"), std::nullopt);
    EXPECT_EQ(folder.read("third.bin"), std::nullopt);
    EXPECT_EQ(folder.temporary_files(), std::vector<std::string>{});
    expect_last_event_final(events, 2048 + 8192 + 1);
}

TEST(ClientUpdate, RequestedTotalZeroGivesProgressZero) {
    Folder folder;
    std::promise<void> first_event;
    // Everything after the admission waits for the first progress event. Without that the empty
    // file could be done before a single tick, and the list would hold only the closing event.
    ScriptedServer server({{kAdmitted}, {join({kServes, kEmptyFile}), first_event.get_future().share()}});
    Events events;
    bool seen = false;
    events.on_event = [&](const Json&) {
        // std::exchange returns the old value, so only the first event sets the promise; setting
        // it again would throw.
        if (!std::exchange(seen, true)) first_event.set_value();
    };
    packet::PauseRegistry pauses;
    EXPECT_TRUE(download(stream_to(server.port()), settings_for(folder), {{name_of("empty.txt"), 0}}, events, pauses, listing({{"empty.txt", ""}}))
                    .answer);
    const auto list = events.list();
    ASSERT_GE(list.size(), 2u);
    // With nothing requested, a share of the total would mean dividing by zero; the events before
    // the last report 0 instead.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) EXPECT_EQ(list[i]["progress"], 0) << list[i].dump();
    EXPECT_EQ(list.back(), packet::final_progress_payload(0));
    EXPECT_EQ(folder.read("empty.txt"), "");
}

TEST(ClientUpdate, ThrottleStretchesAChunk) {
    Folder folder;
    // 200 KiB in a single chunk. With range_kb at 100, the time due is 204800 / (100 * 1024) = 2
    // seconds.
    const std::string chunk(204800, 'z');
    ScriptedServer server({{join({kAdmitted, kServes, contents_follow(chunk.size()), prefixed_chunk(chunk), kEndOfFile})}});
    Events events;
    packet::PauseRegistry pauses;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(download(stream_to(server.port()), settings_for(folder, 100), {{name_of("big.bin"), 204800}}, events, pauses,
                         listing({{"big.bin", chunk}}))
                    .answer);
    // Only the lower bound: 204800 bytes at 100 KiB/s cannot arrive in less than two seconds.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(folder.read("big.bin"), chunk);
}

TEST(ClientUpdate, ChunkDue) {
    using Seconds = std::chrono::duration<double>;
    EXPECT_EQ(packet::chunk_due(204800, 100), Seconds(2));
    EXPECT_EQ(packet::chunk_due(1024, 1), Seconds(1));
    // Zero and negative limits all mean no limit. The smallest value is included because its
    // negation does not fit in 32 bits, so code that negated the limit would overflow.
    for (const std::int32_t no_limit : {0, -1, -100, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(packet::chunk_due(204800, no_limit), Seconds(0)) << no_limit;
    }
}

TEST(ProgressEvents, Formulas) {
    constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
    // The highest figure reported. It lies below 2^63 and a double holds it exactly, whereas the
    // largest 64-bit signed number becomes 2^63 as a double and no longer fits when converted
    // back.
    constexpr std::int64_t kTop = 9'000'000'000'000'000'000;
    struct Case {
        std::string name;
        // Bytes so far and at the last sample; the speed comes from their difference over the
        // interval in seconds.
        std::uint64_t downloaded, previous;
        double interval;
        std::uint64_t requested_total;
        Json expected;
    };
    const auto event = [](Json progress, Json speed, Json remaining, Json kb, Json total) {
        return Json{{"progress", progress}, {"speed_kb", speed}, {"remaining_seconds", remaining}, {"downloaded_kb", kb},
                    {"total_bytes", total}};
    };
    // Speed and progress are rounded while downloaded_kb is cut off: 3000 bytes in one second give
    // 3 KB/s but 2 KB. Remaining uses the speed before rounding: 5 of 1000 bytes in a second show
    // a speed of 0, yet 995 / 5 = 199 seconds remain. Progress may pass 100 here, as 3000 of 1000
    // gives 300. A decrease or an interval of zero gives speed 0 and remaining 0, and a speed too
    // large even for a double becomes null.
    const std::vector<Case> cases{
        {"half way at 500 KB/s", 512000, 0, 1.0, 1024000, event(50, 500, 1, 500, 1024000)},
        // Remaining counts what this download still fetches: 1 KiB at 0.5 KiB/s, whatever the build's size.
        {"a few files of a large build", 1024, 0, 2.0, 2048, event(50, 1, 2, 1, 2048)},
        {"speed rounded, progress rounded half up", 5, 0, 1.0, 1000, event(1, 0, 199, 0, 1000)},
        {"speed over the interval since the last sample", 3 * 1024 * 1024, 1024 * 1024, 2.0, 4 * 1024 * 1024,
         event(75, 1024, 1, 3072, 4 * 1024 * 1024)},
        {"a decrease counts as no speed", 100, 200, 1.0, 1000, event(10, 0, 0, 0, 1000)},
        {"no interval, no speed", 100, 0, 0.0, 1000, event(10, 0, 0, 0, 1000)},
        {"requested total 0", 0, 0, 1.0, 0, event(0, 0, 0, 0, 0)},
        {"more than requested: nothing remains", 3000, 0, 1.0, 1000, event(300, 3, 0, 2, 1000)},
        // Figures past every whole number are held at the top, never converted as they are.
        {"a tiny interval: progress and speed past every integer", kAll, 0, 1e-300, 1, event(kTop, nullptr, 0, kAll / 1024, 1)},
        {"a crawl: remaining past every integer", 1, 0, 1e10, kAll, event(0, 0, kTop, 0, kAll)},
        {"speed past every integer, finite", kAll, 0, 1e-12, kAll, event(100, kTop, 0, kAll / 1024, kAll)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packet::progress_payload(c.downloaded, c.previous, c.interval, c.requested_total), c.expected);
    }
    // The closing event claims 100 with no speed and nothing remaining; 5000 bytes are cut off to
    // 4 KB.
    EXPECT_EQ(packet::final_progress_payload(5000), event(100, 0, 0, 4, 5000));
}

TEST(PauseRegistry, FlagsByBuild) {
    packet::PauseRegistry pauses;
    // Must not be remembered: otherwise a pause pressed while nothing runs would stop the next
    // download of that build at once.
    pauses.pause("a");  // nothing registered: no effect on a later download
    const auto a = pauses.start("a");
    const auto b = pauses.start("b");
    EXPECT_FALSE(a->is_set());
    pauses.pause("a");
    EXPECT_TRUE(a->is_set());
    EXPECT_FALSE(b->is_set());
    // A new download of the same build gets a fresh flag; a pause reaches only that one.
    const auto a2 = pauses.start("a");
    EXPECT_FALSE(a2->is_set());
    // Pausing another build must leave the new flag alone: flags are found by build id.
    pauses.pause("b");
    EXPECT_TRUE(b->is_set());
    EXPECT_FALSE(a2->is_set());
}

}  // namespace
