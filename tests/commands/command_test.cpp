/*
 * Exercises the path of a command call from its JSON text to its reply, then the task runtime and
 * the event name rule. A small table of commands stands in for the product's, so that decoding,
 * exact error texts and inline or task execution can be checked through the Dispatcher. The
 * runtime tests hold tasks on countdowns instead of timing them; each countdown must be released
 * before the runtime or dispatcher is destroyed, since that destructor waits for the tasks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "commands/dispatcher.hpp"
#include "support/countdown.hpp"

using namespace quill;
using namespace quill::commands;

namespace {

CommandReply echo_path(const CommandContext&, std::string path) { return Json{{"path", path}}; }
CommandReply add(const CommandContext&, std::int32_t a, std::int32_t b) { return Json(a + b); }
// Answers the number of decoded bytes, which is enough to show that the whole array arrived.
CommandReply take_bytes(const CommandContext&, std::vector<std::uint8_t> file) { return Json(file.size()); }
// The Json parameter takes a value of any kind, null included, where the other bodies ask for a
// fixed type.
CommandReply store(const CommandContext&, std::string name, Json value) { return Json{{name, value}}; }
CommandReply no_args(const CommandContext&) { return Json(true); }

// The names in braces belong to the body's parameters after the context, in the same order. "add"
// is the one command here that runs as a task, so the decoding tests cover both ways of running.
const std::vector<Command>& test_table() {
    static const std::vector<Command> table{
        make_command("echo_path", Runs::Inline, &echo_path, {"path"}),
        make_command("add", Runs::Task, &add, {"a", "b"}),
        make_command("take_bytes", Runs::Inline, &take_bytes, {"file"}),
        make_command("store", Runs::Inline, &store, {"name", "value"}),
        make_command("no_args", Runs::Inline, &no_args),
    };
    return table;
}

// Dispatches one call and waits for its reply.
CommandReply dispatch_and_wait(Dispatcher& dispatcher, std::string_view name, std::string_view args) {
    // The callback refers to this local promise, so the function must not return before a handled
    // call has answered; get() below ensures that for tasks too.
    std::promise<CommandReply> reply;
    auto future = reply.get_future();
    const bool handled = dispatcher.dispatch(name, args, [&reply](CommandReply r) { reply.set_value(std::move(r)); });
    // No reply comes for an unhandled name, and waiting on the future would block forever. The odd
    // message keeps this case apart from a failure the dispatcher itself reports.
    if (!handled) return fail(ErrorKind::InvalidInput, "<not handled>");
    return future.get();
}

TEST(ArgumentDecoding, Successes) {
    Dispatcher dispatcher({}, test_table());
    EXPECT_EQ(dispatch_and_wait(dispatcher, "echo_path", R"({"path":"/tmp/x","unknown":1})").value(), (Json{{"path", "/tmp/x"}}));
    // Arguments are found by name, not by position: b comes first here.
    EXPECT_EQ(dispatch_and_wait(dispatcher, "add", R"({"b":2,"a":40})").value(), Json(42));
    EXPECT_EQ(dispatch_and_wait(dispatcher, "take_bytes", R"({"file":[0,255,7]})").value(), Json(3));
    // A null counts as a value that is present; leaving the key out is an error, as the failure
    // cases below show.
    EXPECT_EQ(dispatch_and_wait(dispatcher, "store", R"({"name":"n","value":null})").value(), (Json{{"n", nullptr}}));
    // Empty text is accepted for a command without arguments, although it is not valid JSON.
    EXPECT_EQ(dispatch_and_wait(dispatcher, "no_args", "").value(), Json(true));
    EXPECT_EQ(dispatch_and_wait(dispatcher, "no_args", R"({"ignored":[1,2]})").value(), Json(true));
}

TEST(ArgumentDecoding, FailuresNameTheCommandAndTheArgument) {
    Dispatcher dispatcher({}, test_table());
    struct Case {
        std::string name;
        std::string args;
        std::string error;
    };
    // The whole message is compared, so a change of wording must be made here as well. In the
    // take_bytes case the "1:" is the zero-based index of the bad element, 256. The last case
    // names no argument because the array fails before any argument is looked up.
    const std::vector<Case> cases{
        {"echo_path", R"({"PATH":"/tmp/x"})", "invalid args `path` for command `echo_path`: missing required key path"},
        {"echo_path", R"({"path":5})", "invalid args `path` for command `echo_path`: expected a string, found integer 5"},
        {"echo_path", R"({"path":"a","path":"b"})", "invalid args `path` for command `echo_path`: duplicate field `path`"},
        {"add", R"({"a":1.5,"b":2})", "invalid args `a` for command `add`: expected a 32-bit integer, found floating point 1.5"},
        {"add", R"({"a":1})", "invalid args `b` for command `add`: missing required key b"},
        {"take_bytes", R"({"file":[1,256]})",
         "invalid args `file` for command `take_bytes`: 1: expected a byte value from 0 to 255, found integer 256"},
        {"store", R"({"name":"n"})", "invalid args `value` for command `store`: missing required key value"},
        {"echo_path", R"([1])", "invalid args for command `echo_path`: expected an object of named arguments, found sequence"},
    };
    for (const auto& c : cases) {
        auto reply = dispatch_and_wait(dispatcher, c.name, c.args);
        ASSERT_FALSE(reply) << c.args;
        EXPECT_EQ(reply.error().message, c.error);
    }
    // Only the prefix is compared, since the rest is the parser's own text.
    auto broken = dispatch_and_wait(dispatcher, "echo_path", "{");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().message.starts_with("invalid args for command `echo_path`: ")) << broken.error().message;
}

// Arguments that do not parse fail the call with the parser's text, which never quotes them: a
// password may be among them.
TEST(ArgumentDecoding, ParseErrorsNeverQuoteTheArguments) {
    Dispatcher dispatcher({}, test_table());
    // Four ways to break the text around the secret: a stray token after it, no quotes, an
    // unclosed string and an unclosed array. The search below uses just the start of the secret,
    // so a message quoting a part from its beginning is caught too.
    for (const char* args : {R"({"path":"hunter2-secret" x})", R"({"path": hunter2-secret})", R"({"path":"hunter2-secret)",
                             R"({"path": ["hunter2-secret"})"}) {
        auto reply = dispatch_and_wait(dispatcher, "echo_path", args);
        ASSERT_FALSE(reply) << args;
        EXPECT_TRUE(reply.error().message.starts_with("invalid args for command `echo_path`: ")) << reply.error().message;
        EXPECT_EQ(reply.error().message.find("hunter2"), std::string::npos) << reply.error().message;
    }
}

TEST(ArgumentDecoding, BodyDoesNotRunWhenAnArgumentFails) {
    // Static, because the body is a lambda turned into a plain function pointer by the unary plus,
    // and such a lambda cannot capture a local.
    static std::atomic<int> runs{0};
    static const std::vector<Command> table{make_command(
        "count", Runs::Inline, +[](const CommandContext&, std::string) -> CommandReply { return Json(++runs); }, {"s"})};
    Dispatcher dispatcher({}, table);
    EXPECT_FALSE(dispatch_and_wait(dispatcher, "count", R"({"s":1})"));
    // Still 0 after the failed call: decoding comes before the body. The second call proves that
    // the counter does move when the argument is good.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(dispatch_and_wait(dispatcher, "count", R"({"s":"x"})"));
    EXPECT_EQ(runs, 1);
}

TEST(Dispatch, NamesAreExactAndUnknownNamesAreLeftToTheCaller) {
    Dispatcher dispatcher({}, test_table());
    bool replied = false;
    // Differs from a known name only in the case of its first letter. Neither call may use its
    // callback: a false return leaves the answer to the caller, who would otherwise see two.
    EXPECT_FALSE(dispatcher.dispatch("Echo_path", R"({"path":"x"})", [&](CommandReply) { replied = true; }));
    EXPECT_FALSE(dispatcher.dispatch("nope", "", [&](CommandReply) { replied = true; }));
    EXPECT_FALSE(replied);
}

TEST(Dispatch, InlineCommandsAnswerBeforeDispatchReturns) {
    Dispatcher dispatcher({}, test_table());
    std::optional<CommandReply> reply;
    // The reply is read right after dispatch with no waiting, which holds only for Runs::Inline
    // commands.
    ASSERT_TRUE(dispatcher.dispatch("echo_path", R"({"path":"p"})", [&](CommandReply r) { reply = std::move(r); }));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(*reply);
}

TEST(TaskRuntime, LongRunningTaskDoesNotDelayAnother) {
    test::Countdown release_first(1);
    std::promise<void> second_done;
    std::atomic<bool> first_finished{false};
    TaskRuntime runtime;  // last: its destructor waits for the tasks, which use the values above
    runtime.submit([&] {
        release_first.wait();  // blocks like a download would
        first_finished = true;
    });
    runtime.submit([&] { second_done.set_value(); });
    // The second task completes while the first is still blocked.
    EXPECT_EQ(second_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Must be read before the release below; afterwards the first task may finish at any moment.
    EXPECT_FALSE(first_finished);
    // The checks above are EXPECT and not ASSERT, because returning early would skip this release
    // and leave the runtime's destructor waiting for the blocked task.
    release_first.count_down();
}

TEST(TaskRuntime, ManyBlockedTasksStillLeaveRoom) {
    constexpr int kBlocked = 12;
    test::Countdown all_started(kBlocked);
    test::Countdown release(1);
    std::promise<void> quick;
    TaskRuntime runtime;  // last: its destructor waits for the tasks, which use the values above
    for (int i = 0; i < kBlocked; ++i) {
        // Each task reports its start before it blocks, so all_started opens only when twelve
        // tasks are held at the same time. A runtime with fewer threads would never get past that
        // wait.
        runtime.submit([&] {
            all_started.count_down();
            release.wait();
        });
    }
    all_started.wait();  // all twelve run at once
    runtime.submit([&] { quick.set_value(); });
    EXPECT_EQ(quick.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    release.count_down();
}

// A page script that starts calls without end gets refusals past the bound, not a thread each;
// room comes back as calls end.
TEST(TaskRuntime, TasksBeyondTheBoundAreRefusedWithAClearFailure) {
    // Static for the same reason as the table's body: a lambda without captures can still use
    // them.
    static test::Countdown release(1);
    static test::Countdown started(TaskRuntime::kMaxTasks);
    static const std::vector<Command> table{make_command(
        "block", Runs::Task, +[](const CommandContext&) -> CommandReply {
            started.count_down();
            release.wait();
            return Json(true);
        })};
    std::atomic<std::size_t> answered{0};
    {
        Dispatcher dispatcher({}, table);  // its destructor waits for the tasks
        for (std::size_t i = 0; i < TaskRuntime::kMaxTasks; ++i) {
            ASSERT_TRUE(dispatcher.dispatch("block", "", [&](CommandReply r) {
                EXPECT_TRUE(r);
                ++answered;
            }));
        }
        // Once every body has started, the bound is full for certain and the next call must be
        // refused.
        started.wait();
        // A refused call still counts as handled: its callback gets the failure, so the message
        // compared is the dispatcher's and not "<not handled>".
        const auto refused = dispatch_and_wait(dispatcher, "block", "");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "command `block` not started: 256 commands are running already");
        release.count_down();
        while (answered < TaskRuntime::kMaxTasks) std::this_thread::yield();
        // The room is back once they have ended.
        while (dispatcher.tasks_running()) std::this_thread::yield();
        // Release is already open, so this call ends without another count_down. The wait for
        // tasks_running above is needed because a reply can arrive while its task still counts as
        // running.
        EXPECT_TRUE(dispatch_and_wait(dispatcher, "block", ""));
    }
    // The refused call and the last one answer through dispatch_and_wait's own callback, so they
    // do not add to this number.
    EXPECT_EQ(answered, TaskRuntime::kMaxTasks);
}

TEST(Emit, NameRule) {
    // Records what passes the rule, so the final count can show that no refused name reached the
    // sink.
    std::vector<std::pair<std::string, Json>> delivered;
    const EmitSink sink = [&](const std::string& name, const Json& payload) { delivered.emplace_back(name, payload); };
    // Letters and digits of any script (Cyrillic, Greek, CJK, Arabic-Indic and Devanagari digits).
    for (const std::string good : {"progress_abc-1", "debug_build/2:x", "A_z-0/9:", "progress_сборка-Ё1", "déjà",
                                   "progress_λ中", "x٣१"}) {
        EXPECT_TRUE(emit(sink, good, Json(1))) << good;
    }
    // Punctuation, symbols, spaces (also non-ASCII ones), marks, controls and broken UTF-8.
    for (const std::string bad : {"progress build", "", "a.b", "x\n", "a\u00A0b", "a\u2014b", "a\u00B2", "a\u2160",
                                  "e\u0301", "a\u00B7b", "\u2603", "a\xC0\x80", "a\xD0", "\xED\xA0\x80"}) {
        // The superscript two and the Roman numeral are number characters but not decimal digits,
        // and a letter with a separate combining accent fails on the accent. The last three are an
        // overlong encoding, a cut-off sequence and an encoded surrogate.
        auto failed = emit(sink, bad, Json(1));
        ASSERT_FALSE(failed) << bad;
        EXPECT_TRUE(failed.error().message.starts_with("invalid event name")) << failed.error().message;
    }
    // Seven good names, one delivery each.
    EXPECT_EQ(delivered.size(), 7u);
}

}  // namespace
