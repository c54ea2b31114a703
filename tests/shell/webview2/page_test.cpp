// The Windows shell's decisions that need no web view: what the resource filter answers, which
// addresses the window may show, and how the bridge routes messages and holds back what the page
// cannot take yet.

#include <gtest/gtest.h>

#include <thread>

#include "platform/sync.hpp"
#include "shell/webview2/page_bridge.hpp"
#include "shell/webview2/page_origin.hpp"
#include "support/recording_facilities.hpp"

using namespace quill;
using namespace quill::shell;
using namespace quill::shell::webview2;

namespace {

// Looks entries up by the end of their path, so the tests need not know the full name of a script
// or style file. The first match wins, and nullptr means that no embedded path ends this way.
const EmbeddedEntry* entry_with(std::string_view suffix) {
    for (const EmbeddedEntry& entry : embedded_entries()) {
        if (entry.path.ends_with(suffix)) return &entry;
    }
    return nullptr;
}

// Widens char by char, which is right for ASCII paths only; a UTF-8 sequence would become several
// wrong characters.
std::wstring wide(std::string_view text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

TEST(WebView2Page, ResourceAnswersFromTheEmbeddedInterface) {
    const EmbeddedEntry* script = entry_with(".js");
    const EmbeddedEntry* style = entry_with(".css");
    ASSERT_NE(script, nullptr);
    ASSERT_NE(style, nullptr);
    const auto index = decompress(*entry_with("/index.html"));
    ASSERT_TRUE(index);

    struct Case {
        std::wstring uri;
        int status;
        std::wstring type;  // the Content-Type line
        std::optional<std::string> body;
    };
    // The 200 rows show that the query and the fragment play no part in the lookup and that a path
    // such as /settings, which names no file, gets the index page. A missing file under /assets/
    // is a 404 with an empty body instead. The last row has a host that merely begins with the
    // shell's own, so a plain prefix test on the host would wrongly accept it.
    const std::vector<Case> cases{
        {L"https://quillstone.localhost/", 200, L"Content-Type: text/html; charset=utf-8", *index},
        {L"https://quillstone.localhost/index.html?x=1#top", 200, L"Content-Type: text/html; charset=utf-8", *index},
        {L"https://quillstone.localhost/settings", 200, L"Content-Type: text/html; charset=utf-8", *index},
        {L"https://quillstone.localhost" + wide(script->path), 200, L"Content-Type: text/javascript; charset=utf-8",
         decompress(*script)},
        {L"https://quillstone.localhost" + wide(style->path) + L"?v=2", 200, L"Content-Type: text/css; charset=utf-8",
         decompress(*style)},
        {L"https://quillstone.localhost/assets/missing.js", 404, L"Content-Type: text/plain; charset=utf-8", ""},
        {L"https://quillstone.localhost/assets/\u043f.js", 404, L"Content-Type: text/plain; charset=utf-8", ""},
        {L"https://example.com/index.html", 404, L"Content-Type: text/plain; charset=utf-8", ""},
        {L"https://quillstone.localhost.example.com/index.html", 404, L"Content-Type: text/plain; charset=utf-8", ""},
    };
    for (const Case& c : cases) {
        // Narrowing is good enough for a label: the Cyrillic letter U+043F keeps only its low byte
        // 0x3F and prints as a question mark.
        SCOPED_TRACE(std::string(c.uri.begin(), c.uri.end()));
        const ResourceAnswer answer = answer_resource_request(embedded_entries(), c.uri);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.reason, c.status == 200 ? L"OK" : L"Not Found");
        // Takes the text up to the first line break, so Content-Type has to be the first header.
        // With a single header and no line break, find gives npos and the whole text is compared.
        EXPECT_EQ(answer.headers.substr(0, answer.headers.find(L"\r\n")), c.type);
        EXPECT_EQ(answer.body, c.body);
        if (c.status == 200) {
            EXPECT_NE(answer.headers.find(L"\r\nX-Content-Type-Options: nosniff"), std::wstring::npos);
        }
    }
}

TEST(WebView2Page, OnlyTheShellsOwnPageMayBeShown) {
    // The refused rows each differ from the own address in one way: no slash after the host,
    // another scheme, a longer host, the own name as user information before an @, a port, or the
    // own address inside a query.
    const std::vector<std::pair<std::wstring, bool>> cases{
        {L"https://quillstone.localhost/index.html", true},
        {L"https://quillstone.localhost/", true},
        {L"https://quillstone.localhost", false},
        {L"http://quillstone.localhost/index.html", false},
        {L"https://quillstone.localhost.example.com/", false},
        {L"https://quillstone.localhost@example.com/", false},
        {L"https://quillstone.localhost:8443/", false},
        {L"https://example.com/?https://quillstone.localhost/", false},
        {L"quillstone://quillstone.localhost/index.html", false},
        {L"file:///C:/Windows/win.ini", false},
        {L"about:blank", false},
        {L"data:text/html,hi", false},
    };
    for (const auto& [uri, allowed] : cases) EXPECT_EQ(is_own_page(uri), allowed) << std::string(uri.begin(), uri.end());
    ShellContext context;
    EXPECT_EQ(page_address(context), L"https://quillstone.localhost/index.html");
    EXPECT_TRUE(is_own_page(page_address(context)));
}

namespace {

// The UI thread of the test: what is posted waits here until the test runs it.
struct Harness {
    test::RecordingFacilities facilities;
    commands::Dispatcher dispatcher{{.emit = {}, .session = std::make_shared<manager::SessionStore>(), .request_exit = {}}};
    platform::Mutex mutex;
    std::vector<std::function<void()>> posted;
    // Needs no lock, unlike posted: in these tests scripts run only inside page() and
    // run_posted(), on the test's own thread.
    std::vector<std::string> scripts;
    // Declared last because it is built from the dispatcher and the facilities, and members are
    // initialised in order of declaration. Its callbacks hold this, so a Harness must stay where
    // it was made.
    PageBridge bridge{dispatcher, facilities,
                      [this](std::function<void()> work) {
                          std::lock_guard lock(mutex);
                          posted.push_back(std::move(work));
                      },
                      [this](const std::string& script) { scripts.push_back(script); }};

    // Takes the whole queue under the lock and runs it after letting go, so a work item may post
    // again without meeting a held mutex. What it posts waits for the next call.
    void run_posted() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(mutex);
            work.swap(posted);
        }
        for (auto& item : work) item();
    }
    void page(std::string_view json) { bridge.message(L"https://quillstone.localhost/index.html", json); }
};

constexpr std::string_view kReady = R"({"kind":"ready"})";

// The arguments travel as a string that itself holds JSON, so dump() adds the quotes and escapes:
// the default gives "args":"{}" and not "args":{}.
std::string invoke(int id, std::string_view command, std::string_view args = "{}") {
    return R"({"kind":"invoke","id":)" + std::to_string(id) + R"(,"command":")" + std::string(command) + R"(","args":)" +
           Json(std::string(args)).dump() + "}";
}

}  // namespace

TEST(WebView2Bridge, RepliesAndEventsWaitForTheBridgeAndRunOnTheUiThread) {
    Harness h;
    h.page(invoke(1, "shell:minimize"));
    h.bridge.emit("download-progress", Json{{"percent", 5}});
    // The command itself runs at once, inside page(); only its reply goes through the queue.
    EXPECT_EQ(h.facilities.calls, std::vector<std::string>{"minimize"});
    EXPECT_TRUE(h.scripts.empty());  // nothing runs before the UI thread takes it
    h.run_posted();
    EXPECT_TRUE(h.scripts.empty());  // the page's bridge has not announced itself
    h.page(kReady);
    // What was held back is delivered in the order it arose, directly while the ready message is
    // handled and without another run_posted().
    EXPECT_EQ(h.scripts, (std::vector<std::string>{reply_script(1, Json(nullptr)),
                                                    event_script("download-progress", Json{{"percent", 5}})}));

    // Once ready, a reply from a task thread runs as soon as the UI thread takes it.
    h.scripts.clear();
    // Joining at once makes the outcome certain: the work is already queued when the next line
    // looks, and it still has not run.
    std::thread([&h] { h.bridge.emit("status", Json("ok")); }).join();
    EXPECT_TRUE(h.scripts.empty());
    h.run_posted();
    EXPECT_EQ(h.scripts, std::vector<std::string>{event_script("status", Json("ok"))});
}

TEST(WebView2Bridge, RepliesForAnEarlierDocumentAreDropped) {
    Harness h;
    h.page(kReady);
    h.page(invoke(1, "shell:pick_folder"));   // answered, but not yet delivered
    h.page(invoke(2, "no_such_command"));
    h.bridge.document_starting();             // the page reloads before the replies arrive
    h.bridge.emit("status", Json("ok"));
    h.run_posted();
    EXPECT_TRUE(h.scripts.empty());           // the new document's bridge is not ready yet
    h.page(invoke(3, "shell:toggle_maximize"));
    h.page(kReady);
    h.run_posted();
    // The event comes first although both wait for the new document. It was already held when the
    // ready message arrived and went out then, while reply 3 was still in the queue until the last
    // run_posted(). Replies 1 and 2 belong to the document before and are gone.
    EXPECT_EQ(h.scripts, (std::vector<std::string>{event_script("status", Json("ok")), reply_script(3, Json(nullptr))}));
}

TEST(WebView2Bridge, OnlyTheShellsOwnPageIsAnswered) {
    Harness h;
    h.page(kReady);
    // Three rows have a foreign source. The other two come from the right page but are malformed:
    // an id given as a string, and text that is not JSON.
    const std::vector<std::pair<std::wstring, std::string>> ignored{
        {L"https://example.com/", invoke(1, "shell:close")},
        {L"https://quillstone.localhost.example.com/", invoke(2, "shell:close")},
        {L"about:blank", invoke(3, "shell:close")},
        {L"https://quillstone.localhost/index.html", R"({"kind":"invoke","id":"4","command":"shell:close","args":"{}"})"},
        {L"https://quillstone.localhost/index.html", "not json"},
    };
    for (const auto& [source, json] : ignored) h.bridge.message(source, json);
    h.run_posted();
    EXPECT_TRUE(h.facilities.calls.empty());
    EXPECT_TRUE(h.scripts.empty());

    // A proper message afterwards still works, so the ignored ones did not leave the bridge stuck.
    h.page(invoke(5, "shell:close"));
    h.run_posted();
    EXPECT_EQ(h.facilities.calls, std::vector<std::string>{"close"});
    EXPECT_EQ(h.scripts, std::vector<std::string>{reply_script(5, Json(nullptr))});
}
