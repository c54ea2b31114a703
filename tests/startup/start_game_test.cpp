#include <gtest/gtest.h>

#ifdef _WIN32
#include "support/stand_in_shell.hpp"
#else
#include <sys/stat.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "config/embedded.hpp"
#include "platform/os_error.hpp"
#include "platform/sync.hpp"
#include "quill_hidden_texts.hpp"
#include "rest/temp_tree.hpp"
#include "startup/launch_payload.hpp"
#include "startup/start_game.hpp"
#include "support/build_paths.hpp"
#include "support/scoped_env.hpp"

using namespace quill;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::TempTree;

namespace {

// The fake create_session returns this and Launch::document() encodes it too, so the expected
// document and the sent one carry the same session.
const std::vector<std::uint8_t> kSession{1, 2, 3, 250};

// What a launch did, shared with threads that may outlive the call.
struct Seen {
    // Guards events and reports, which the emit and report callbacks append to, possibly from a
    // relay thread still running after start_game has returned.
    platform::Mutex mutex;
    std::vector<std::string> events;
    std::vector<std::string> reports;  // lines for the error stream
    int sessions = 0;
    int starts = 0;
    int opens = 0;
    std::vector<std::chrono::milliseconds> sleeps;

    // Returns a copy, so the caller compares it without holding the lock while more lines may
    // arrive.
    std::vector<std::string> events_now() {
        std::lock_guard lock(mutex);
        return events;
    }
};

struct Launch {
    // The name goes into the folder's name and, on Windows, into the pipe's, which keeps the
    // launches apart. `debug` decides whether the game's lines become events.
    explicit Launch(std::string_view name, bool debug = false) : tree(fs::temp_directory_path(), "start-" + std::string(name)) {
        request.output.id = "main";
        request.output.dir_name = "main";
        request.output.java_dir = "jre";
        request.settings = {tree.root().string(), 2048, debug, {false, 0}};
        request.profile = {"player", "0f0e0d0c-0b0a-0908-0706-050403020100", false, "refresh-secret", "token-secret"};
        request.server = "127.0.0.1:25565";
#ifdef _WIN32
        // Named pipes live in their own name space, not in the folder.
        texts = {{"client", "settings", "profile", "selected_server_and_port", "grant"},
                 "\\\\.\\pipe\\quill-test-" + std::string(name) + "-" + std::to_string(platform::current_process_id()),
                 "bin\\quillstone.exe"};
#else
        // The member names are positional, in the order output, settings, profile, server,
        // session; the channel and the starter's path below java_dir follow.
        texts = {{"client", "settings", "profile", "selected_server_and_port", "grant"},
                 (tree.root() / "channel").string(),
                 "bin/quillstone-run"};
#endif
        // The callbacks capture this shared pointer and not the Launch, so a thread that outlives
        // the test still writes to a live Seen.
        auto seen_here = seen;
        deps.create_session = [seen_here](std::string_view) -> Result<std::vector<std::uint8_t>> {
            ++seen_here->sessions;
            return kSession;
        };
        // The default is copied out before it is replaced, so the wrapper counts the call and then
        // starts a real process.
        auto real_start = deps.start_process;
        deps.start_process = [seen_here, real_start](const fs::path& path) {
            ++seen_here->starts;
            return real_start(path);
        };
        auto real_open = deps.open_channel;
        deps.open_channel = [seen_here, real_open](std::string_view path) {
            ++seen_here->opens;
            return real_open(path);
        };
        // Only records the pause, so a run with ten one-second pauses costs no waiting time.
        deps.sleep = [seen_here](std::chrono::milliseconds pause) { seen_here->sleeps.push_back(pause); };
        deps.emit = [seen_here](const std::string& text) {
            std::lock_guard lock(seen_here->mutex);
            seen_here->events.push_back(text);
        };
        deps.report = [seen_here](const std::string& line) {
            std::lock_guard lock(seen_here->mutex);
            seen_here->reports.push_back(line);
        };
    }

#ifdef _WIN32
    // Windows starts programs, not scripts: the double program at the starter's place, told by the
    // environment to behave like the script would.
    fs::path starter_script(std::string_view body) {
        // The script texts used by the tests are mapped to the double's modes: "exit 0" to exit,
        // "sleep 1" to sleep, and any other body to talk.
        const std::string behaviour = body == "exit 0" ? "exit" : body == "sleep 1" ? "sleep" : "talk";
        // Has to be in place before start_game runs, because the child takes its environment from
        // this process at the start.
        behaviour_.emplace("QUILL_STARTER_DOUBLE", behaviour);
        const fs::path starter = tree.root() / "jre" / "bin" / "quillstone.exe";
        fs::create_directories(starter.parent_path());
        fs::copy_file(test::starter_double(), starter, fs::copy_options::overwrite_existing);
        return starter;
    }
    // Empty until starter_script is called; as a member it keeps the setting for as long as the
    // Launch exists.
    std::optional<test::ScopedEnv> behaviour_;
#else
    // The starter as a shell script, written the way a download leaves it: without the execute bit.
    fs::path starter_script(std::string_view body) {
        return tree.write("jre/bin/quillstone-run", "#!/bin/sh\n" + std::string(body) + "\n");
    }
#endif

    // Builds the expected plain document from the current request and texts, so it still matches
    // after a test has changed either. What travels over the channel is this text after
    // encode_launch_document.
    std::string document() const {
        return startup::build_launch_document(texts.members, request.output, request.settings, request.profile,
                                              request.server, kSession);
    }

    // Declared first, so it is destroyed last: the folder is still there while the other members
    // go.
    TempTree tree;
    startup::LaunchRequest request;
    startup::LaunchTexts texts;
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    startup::LaunchDeps deps;
};

// Serves the channel at `path` in the test itself for `connections` clients, keeping what each
// sent.
class ChannelPeer {
public:
    // The channel is opened here on the calling thread, before the accepting thread starts, so a
    // client can connect as soon as the constructor returns.
    ChannelPeer(const std::string& path, int connections) : listener_(platform::serve_handoff_channel(path)) {
        EXPECT_TRUE(listener_.has_value()) << listener_.error().message;
        // Without a listener no thread is started, and received() then answers with an empty list.
        if (!listener_) return;
        thread_ = std::thread([this, connections] {
            for (int i = 0; i < connections; ++i) {
                // The time limit ends the thread when fewer clients come than expected, so
                // received() and the destructor cannot wait on an accept forever.
                auto connection = listener_->accept(10s);
                if (!connection) return;
                std::string got;
                std::vector<std::uint8_t> buffer(4096);
                // Reads until the peer closes, which is a read of 0 bytes, or until an error. A
                // client that connects and sends nothing is kept as an empty string, so the number
                // of entries is the number of connections.
                for (auto n = connection->read(buffer); n && *n > 0; n = connection->read(buffer)) {
                    got.append(reinterpret_cast<const char*>(buffer.data()), *n);
                }
                std::lock_guard lock(mutex_);
                received_.push_back(got);
            }
        });
    }
    ~ChannelPeer() {
        // The thread uses this object's members, and destroying a std::thread that is still
        // joinable ends the program.
        if (thread_.joinable()) thread_.join();
    }
    std::vector<std::string> received() {
        // Joining first makes the list complete. It must come before the lock: the thread takes
        // the same mutex to store its result, and waiting for it while holding the mutex would
        // deadlock.
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    Result<platform::HandoffListener> listener_;
    platform::Mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

TEST(StartGame, AJavaDirOutsideTheGameFolderFailsBeforeAnythingIsSent) {
    // The same list holds on every platform, so backslashes and a drive prefix are refused on
    // Linux too. "jre/../../x" starts inside but steps down once and up twice, ending above the
    // folder.
    for (const char* java_dir : {"", "/usr/lib/jvm", "..", "../jre", "jre/../../x", "jre\\..\\..", "\\jre", "C:jre"}) {
        Launch launch("java-dir");
        launch.request.output.java_dir = java_dir;
        const auto result = startup::start_game(launch.request, launch.texts, launch.deps);
        ASSERT_FALSE(result) << java_dir;
        EXPECT_EQ(result.error().message, "Game not started: the build's java_dir leads outside its game folder");
        // No session may have been asked for yet, which puts the path check ahead of every other
        // step.
        EXPECT_EQ(launch.seen->sessions, 0) << java_dir;
        EXPECT_TRUE(launch.seen->events.empty()) << java_dir;
    }
    // Two dots are harmless as part of a longer name; "jre.." and "..jre" are ordinary folders,
    // not steps upwards.
    for (const char* java_dir : {"jre", "runtime/jre", "./jre", "jre..", "..jre/bin"}) {
        EXPECT_TRUE(startup::java_dir_stays_inside(java_dir)) << java_dir;
    }
}

TEST(StartGame, StarterPathJoinedAsWritten) {
    Launch launch("path");
    launch.request.settings.game_dir = "/games/q/";
    launch.request.output.java_dir = "./jre";
#ifdef _WIN32
    EXPECT_EQ(startup::starter_path(launch.request, "bin\\quillstone.exe").string(), "/games/q/\\./jre\\bin\\quillstone.exe");
#else
    // The parts are joined with a separator as plain text and not normalised, so the trailing
    // slash of game_dir gives "//" and "./" stays.
    EXPECT_EQ(startup::starter_path(launch.request, "bin/quillstone-run").string(), "/games/q//./jre/bin/quillstone-run");
#endif
}

TEST(StartGame, NoSessionNoStart) {
    Launch launch("no-session");
    launch.deps.create_session = [](std::string_view) -> Result<std::vector<std::uint8_t>> {
        return fail(ErrorKind::Other, "Неудачная попытка создать игровую сессию");
    };
    const auto result = startup::start_game(launch.request, launch.texts, launch.deps);
    ASSERT_TRUE(result);
    // The call itself succeeds with the value false. The interface gets only the short event,
    // while the reason goes to the error stream.
    EXPECT_FALSE(*result);
    EXPECT_EQ(launch.seen->events, (std::vector<std::string>{"session not created"}));
    EXPECT_EQ(launch.seen->reports,
              (std::vector<std::string>{"session not created: Неудачная попытка создать игровую сессию"}));
    EXPECT_EQ(launch.seen->starts, 0);
    EXPECT_EQ(launch.seen->opens, 0);
}

TEST(StartGame, AFailedStartDeliversNothingAndSaysWhyAtOnce) {
    Launch launch("no-starter");
    ChannelPeer someone(launch.texts.channel_path, 1);  // would take the document if offered
    const auto result = startup::start_game(launch.request, launch.texts, launch.deps);
    ASSERT_TRUE(result);
    // Unlike a missing session, a starter that cannot be started still gives true; the failure is
    // told through the event and the report.
    EXPECT_TRUE(*result);
#ifdef _WIN32
    // Nothing created jre\bin in this tree, so Windows misses the folder before it gets to look
    // for the file.
    const std::string why = platform::os_error_text(ERROR_PATH_NOT_FOUND);
#else
    const std::string why = platform::os_error_text(ENOENT);
#endif
    EXPECT_EQ(launch.seen->events, (std::vector<std::string>{why}));
    EXPECT_EQ(launch.seen->reports, (std::vector<std::string>{"Game not started: " + why}));
    // With no process started there is nobody to hand the document to, so the channel is not tried
    // even once and no pause is made.
    EXPECT_EQ(launch.seen->opens, 0);
    EXPECT_TRUE(launch.seen->sleeps.empty());
    // Let the peer's accept end: it must see a connection carrying nothing.
    (void)platform::open_handoff_channel(launch.texts.channel_path);
    EXPECT_EQ(someone.received(), (std::vector<std::string>{""}));
}

TEST(StartGame, ElevenAttemptsTenSleepsWhenNobodyServesTheChannel) {
    Launch launch("nobody");
    launch.starter_script("exit 0");
    const auto result = startup::start_game(launch.request, launch.texts, launch.deps);
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    // Pauses lie between attempts, so 11 attempts need 10 of them and none follows the last. The
    // starter having already ended does not cut the attempts short.
    EXPECT_EQ(launch.seen->opens, 11);
    EXPECT_EQ(launch.seen->sleeps, std::vector<std::chrono::milliseconds>(10, 1s));
    EXPECT_EQ(launch.seen->events, (std::vector<std::string>{"fail connection to process"}));
    // Why: the last attempt's reason, the system's text for a channel nobody serves.
    ASSERT_EQ(launch.seen->reports.size(), 1u);
    EXPECT_TRUE(launch.seen->reports[0].starts_with("fail connection to process: ")) << launch.seen->reports[0];
    EXPECT_TRUE(launch.seen->reports[0].ends_with(")")) << launch.seen->reports[0];  // "... (os error N)"
}

#ifndef _WIN32
// After a failed hand-off the game runs on: its output is still read, never closed (a closed pipe
// would end the starter at its next line).
TEST(StartGame, AfterAFailedHandOffTheOutputIsStillRead) {
    Launch launch("drained");
    const fs::path marker = launch.tree.root() / "still-running";
    // The pauses are only recorded, so the attempts are over quickly; the half second makes the
    // starter print after the hand-off has failed. The marker is written by the script's last
    // command and so proves that it got through all 2000 lines.
    launch.starter_script("sleep 0.5\ni=0\nwhile [ $i -lt 2000 ]; do echo 'a game line'; i=$((i+1)); done\necho > '" +
                          marker.string() + "'");
    const auto result = startup::start_game(launch.request, launch.texts, launch.deps);
    ASSERT_TRUE(result);
    EXPECT_EQ(launch.seen->events, (std::vector<std::string>{"fail connection to process"}));
    // The script outlives the call, so the marker is polled for, with a limit that turns a dead
    // starter into a failure and not a hang.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(fs::exists(marker)) << "the starter did not live to its last line";
}
#endif

TEST(StartGame, AForeignPeerOnTheChannelGetsNothing) {
    Launch launch("foreign");
    // Keeps the started program alive for a while, so the peer is turned down for being another
    // process and not because the starter is gone.
    launch.starter_script("sleep 1");
    // Accepts one connection for each attempt, since every attempt connects before it can see who
    // serves the channel.
    ChannelPeer foreign(launch.texts.channel_path, startup::kHandoffAttempts);
    const auto result = startup::start_game(launch.request, launch.texts, launch.deps);
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    // Each attempt connected and left without writing a byte: the check of the serving process
    // comes before the document is sent.
    EXPECT_EQ(foreign.received(), std::vector<std::string>(startup::kHandoffAttempts, ""));
    EXPECT_EQ(launch.seen->sleeps.size(), 10u);
    EXPECT_EQ(launch.seen->events, (std::vector<std::string>{"fail connection to process"}));
    // The channel is served by this test process, so its own id is the one the message has to
    // name.
    EXPECT_EQ(launch.seen->reports, (std::vector<std::string>{
                                        "fail connection to process: the channel is served by process " +
                                        std::to_string(platform::current_process_id()) +
                                        ", which is not the started program nor one it started"}));
}

TEST(StartGame, WithDebugOffATalkativeGameEndsAndNothingReachesTheInterface) {
    Launch launch("debug-off");
    // One MiB of zero bytes without a line feed, then an ordinary line: with debug off neither may
    // turn into an event.
    const fs::path script = launch.starter_script("head -c 1048576 /dev/zero\necho 'a line'");
    // The test serves the channel itself, so it passes for the started program here.
    launch.deps.is_same_or_descendant = [](platform::ProcessId, platform::ProcessId) { return true; };
    ChannelPeer peer(launch.texts.channel_path, 1);
    const auto result = startup::start_game(launch.request, launch.texts, launch.deps);
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    // A single connection carries the whole encoded document, so one successful attempt is enough
    // and nothing is sent twice.
    EXPECT_EQ(peer.received(), (std::vector<std::string>{startup::encode_launch_document(launch.document())}));
    EXPECT_TRUE(launch.seen->events_now().empty());
#ifdef _WIN32
    (void)script;  // no execute bit to add
#else
    // Read after the launch: starter_script left the file without the execute bit, so a bit found
    // now was set by starting it.
    struct stat st {};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u) << "the owner's execute bit was added";
#endif
}

// On timeout it returns what has arrived and does not fail by itself, so the caller's comparison
// shows which lines are missing.
std::vector<std::string> wait_for_events(Seen& seen, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (seen.events_now().size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    return seen.events_now();
}

// Swaps the fixture's names and starter path for the embedded ones and keeps the channel path,
// which stays the test's own.
startup::LaunchTexts with_hidden_names(startup::LaunchTexts texts) {
    namespace hidden = config::sealed::hidden;
    texts.members = {*config::reveal_text(hidden::launch_output_member()), *config::reveal_text(hidden::launch_settings_member()),
                     *config::reveal_text(hidden::launch_profile_member()), *config::reveal_text(hidden::launch_server_member()),
                     *config::reveal_text(hidden::launch_session_member())};
    texts.starter_relative_path = *config::reveal_text(hidden::starter_relative_path());
    return texts;
}

// Whether a channel is still there: here its socket file, on Windows a pipe someone serves.
bool channel_served(const std::string& path) {
#ifdef _WIN32
    // Opening is the probe here, so a pipe that is still served sees one connection from this
    // call.
    return platform::open_handoff_channel(path).has_value();
#else
    return fs::exists(path);
#endif
}

// The starter stand-in at the build's starter path, started by start_game as `launch` says: it
// receives the document and its lines are relayed.
void expect_a_whole_launch(Launch& launch) {
    // Comes first because both the starter's place below and the expected document depend on these
    // texts.
    launch.texts = with_hidden_names(launch.texts);
    // Neither the copy nor the link creates missing parent folders.
    fs::create_directories(launch.tree.root() / "jre" / "bin");
#ifdef _WIN32
    fs::copy_file(test::starter_program(), launch.tree.root() / "jre" / launch.texts.starter_relative_path);
#else
    fs::create_symlink(test::starter_program(), launch.tree.root() / "jre" / launch.texts.starter_relative_path);
#endif
    const fs::path record = launch.tree.root() / "record.json";
    // These three are set before the start, so that the child inherits them, and stay until this
    // function returns.
    test::ScopedEnv channel("QUILL_STARTER_CHANNEL", launch.texts.channel_path);
    test::ScopedEnv record_env("QUILL_STARTER_RECORD", record.string());
    test::ScopedEnv seconds("QUILL_STARTER_SECONDS", "0.2");
    // Real pauses, shortened: the starter needs a moment to serve the channel.
    launch.deps.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause / 10); };

    const auto result = startup::start_game(launch.request, launch.texts, launch.deps);
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    // The record is compared with the plain document, so the starter must have undone the
    // payload's encoding exactly.
    EXPECT_EQ(test::read_text(record), launch.document());
    // The empty second line checks that the relay passes blank lines on through the whole chain.
    const std::vector<std::string> lines{"Quillstone starter: launch document received", "",
                                         "Quillstone starter: the game runs for 0.2 s"};
    // The starter's last lines went out before the call answered (a caller may end right after it).
    EXPECT_EQ(launch.seen->events_now(), lines);
    EXPECT_EQ(wait_for_events(*launch.seen, 3), lines);
    EXPECT_FALSE(channel_served(launch.texts.channel_path)) << "the starter ends its channel";
}

TEST(StartGame, TheStarterReceivesTheDocumentAndItsLinesAreRelayed) {
    Launch launch("round-trip", true);
    expect_a_whole_launch(launch);
}

#ifdef _WIN32
// The elevated launcher starts the starter as the desktop shell's child, with the shell's token
// (here the shell is a stand-in of the test's own: Wine has neither elevation nor a shell window).
// The launch is whole all the same: the channel's server is the started program, so its check
// holds, and the output comes through the pipe end the shell handed on. The shell keeps no handle
// of the start.
TEST(StartGame, UnderTheDesktopShellTheLaunchIsWhole) {
    test::StandInShell shell;
    ASSERT_TRUE(shell.running());
    // Counted before the launch and again after it; an equal number shows that no handle of the
    // start stayed behind in the shell.
    const auto shell_handles = test::handles_open_in(shell.process());
    Launch launch("under-shell", true);
    std::optional<DWORD> parent;
    // Replaces the counting wrapper, so seen->starts is not raised here. The parent is read at
    // once, while `started` still holds the process.
    launch.deps.start_process = [&](const fs::path& program) {
        auto started = platform::windows::start_with_output_pipe(program, shell.process());
        if (started) parent = test::parent_process_of(started->id());
        return started;
    };
    expect_a_whole_launch(launch);
    // If the start had failed, `parent` would be empty, and an empty optional does not equal any
    // id.
    EXPECT_EQ(parent, shell.id());
    EXPECT_EQ(test::handles_open_in(shell.process()), shell_handles);
}
#endif

TEST(Starter, AGarbagePayloadIsRefusedWithoutACrash) {
    TempTree tree(fs::temp_directory_path(), "starter-garbage");
#ifdef _WIN32
    const std::string channel = "\\\\.\\pipe\\quill-test-garbage-" + std::to_string(platform::current_process_id());
#else
    const std::string channel = (tree.root() / "channel").string();
#endif
    test::ScopedEnv channel_env("QUILL_STARTER_CHANNEL", channel);
    test::ScopedEnv record_env("QUILL_STARTER_RECORD", (tree.root() / "record.json").string());
    // Started directly and not through start_game, so the test plays the launcher's part on the
    // channel and can send what it likes.
    auto starter = platform::start_as_player(test::starter_program());
    ASSERT_TRUE(starter) << starter.error().message;
    // Begins as a failure so that the loop below is entered and makes at least one attempt.
    Result<platform::HandoffConnection> connection = fail(ErrorKind::Other, "not yet");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The starter needs a moment before it serves the channel, so opening is retried every 10 ms
    // for up to ten seconds.
    while (!connection && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        connection = platform::open_handoff_channel(channel);
    }
    ASSERT_TRUE(connection) << connection.error().message;
    // '*' is not in the base64 alphabet, so decoding fails before there is any document to read.
    const std::string garbage = "not*base64";
    ASSERT_TRUE(connection->write_all(std::span(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size())));
    // Closing marks the end of the payload for the reader, so it comes before waiting for the
    // starter to exit.
    ASSERT_TRUE(connection->close());
    const auto code = starter->wait();
    ASSERT_TRUE(code);
    // An orderly refusal ends with exit code 3, leaves no record behind and takes the channel
    // down.
    EXPECT_EQ(*code, 3);
    EXPECT_FALSE(fs::exists(tree.root() / "record.json"));
    EXPECT_FALSE(channel_served(channel));
}

}  // namespace
