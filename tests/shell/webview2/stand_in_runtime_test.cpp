// The real WebView2 shell against the stand-in runtime library (stand_in/), under Wine with a
// virtual display: the runtime found through a made-up registry and folder, the environment and
// the controller created, the settings applied, the page served from the embedded table, foreign
// navigations and new windows refused, the bridge both ways, the folder picker and the drag run
// from the window's own loop rather than inside a runtime handler, the window's own behaviour
// (focus, DPI change, resize band, icon), and a clean close that leaves no reference behind.
// This proves the shell's orchestration against its own declarations, not the real runtime.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "common/json.hpp"
#include "common/utf8_path.hpp"
#include "platform/windows/wide.hpp"
#include "shell/embedded_content.hpp"
#include "shell/webview2/page_origin.hpp"
#include "shell/webview2/runtime_location.hpp"
#include "shell/webview2/webview2_shell.hpp"
#include "shell/webview2/window_frame.hpp"
#include "stand_in/stand_in_control.hpp"
#include "support/temp_folder.hpp"

using namespace quill;
using namespace quill::shell;
using namespace quill::shell::webview2;

namespace {

constexpr std::wstring_view kVersion = L"120.0.2210.91";
constexpr const char* kPage = "https://quillstone.localhost/";

std::filesystem::path own_folder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// The registry of a machine with the runtime installed in `folder` (its version folder).
class MadeUpRegistry final : public RegistryView {
public:
    explicit MadeUpRegistry(std::wstring folder) : folder_(std::move(folder)) {}
    std::optional<std::wstring> read_string(RegistryRoot root, std::wstring_view key, std::wstring_view value,
                                            bool) const override {
        if (root != RegistryRoot::LocalMachine) return std::nullopt;
        if (value == L"pv" && key.find(L"WOW6432Node") != std::wstring_view::npos) return std::wstring(kVersion);
        if (value == L"EBWebView" && key.find(L"ClientState") != std::wstring_view::npos) return folder_;
        return std::nullopt;
    }

private:
    std::wstring folder_;
};

// The stand-in library, loaded from the made-up runtime folder before the shell loads it (the
// shell then gets the same module).
class StandIn {
public:
    explicit StandIn(const std::filesystem::path& library) : module_(LoadLibraryW(library.c_str())) {
        if (module_ == nullptr) return;
        configure_ = reinterpret_cast<QuillStandInConfigure>(reinterpret_cast<void*>(GetProcAddress(module_, kStandInConfigure)));
        act_ = reinterpret_cast<QuillStandInAct>(reinterpret_cast<void*>(GetProcAddress(module_, kStandInAct)));
        state_ = reinterpret_cast<QuillStandInState>(reinterpret_cast<void*>(GetProcAddress(module_, kStandInState)));
        depth_ = reinterpret_cast<QuillStandInHandlerDepth>(
            reinterpret_cast<void*>(GetProcAddress(module_, kStandInHandlerDepth)));
    }
    bool loaded() const { return configure_ && act_ && state_ && depth_; }
    void configure(const Json& script) const { configure_(script.dump().c_str()); }
    void act(const Json& act) const { act_(act.dump().c_str()); }
    int depth() const { return depth_(); }
    Json state() const {
        std::string text(state_(nullptr, 0), '\0');
        state_(text.data(), text.size());
        text.pop_back();
        return Json::parse(text);
    }

private:
    HMODULE module_;  // never freed, as the shell never frees the runtime's library
    QuillStandInConfigure configure_ = nullptr;
    QuillStandInAct act_ = nullptr;
    QuillStandInState state_ = nullptr;
    QuillStandInHandlerDepth depth_ = nullptr;
};

// The modal operations, recorded with the number of runtime handlers running at the time.
struct ModalRecord {
    std::vector<int> picks;
    std::vector<int> drags;
    std::vector<std::pair<int, std::wstring>> errors;
};

class RecordingModalUi final : public ModalUi {
public:
    RecordingModalUi(ModalRecord& record, const StandIn& stand_in) : record_(record), stand_in_(stand_in) {}
    commands::CommandReply pick_folder(HWND) override {
        record_.picks.push_back(stand_in_.depth());
        return Json("C:\\Игры\\Quillstone");
    }
    void drag(HWND) override { record_.drags.push_back(stand_in_.depth()); }
    void show_error(HWND, const std::wstring& text) override { record_.errors.emplace_back(stand_in_.depth(), text); }

private:
    ModalRecord& record_;
    const StandIn& stand_in_;
};

// Runs this thread's message loop until `done` holds (true) or 20 s pass (false). A WM_QUIT is
// noted, not acted on.
bool pump_until(const std::function<bool()>& done, bool* quit = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (quit != nullptr) *quit = true;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

bool has_call(const Json& state, std::string_view call) {
    for (const auto& c : state["calls"]) {
        if (c.get<std::string>() == call) return true;
    }
    return false;
}

std::size_t count_prefix(const Json& list, std::string_view prefix) {
    std::size_t n = 0;
    for (const auto& item : list) n += item.get<std::string>().starts_with(prefix) ? 1 : 0;
    return n;
}

std::string last_with_prefix(const Json& list, std::string_view prefix) {
    std::string found;
    for (const auto& item : list) {
        if (item.get<std::string>().starts_with(prefix)) found = item.get<std::string>();
    }
    return found;
}

std::string hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

const EmbeddedEntry* entry_with(std::string_view suffix) {
    for (const EmbeddedEntry& entry : embedded_entries()) {
        if (entry.path.ends_with(suffix)) return &entry;
    }
    return nullptr;
}

Json message(std::string_view kind, std::int64_t id = 0, std::string_view command = "", std::string_view args = "{}") {
    Json m{{"kind", kind}};
    if (kind == "invoke") {
        m["id"] = id;
        m["command"] = command;
        m["args"] = args;
    }
    return m;
}

// One made-up machine: the runtime's folder (with a Cyrillic name on the way) holding the stand-in
// library where the runtime keeps its own, found through the made-up registry.
class StandInRuntimeTest : public testing::Test {
protected:
    void SetUp() override {
        const auto version_folder = folder_.path() / L"Среда WebView2" / std::wstring(kVersion);
        const auto library_folder = version_folder / L"EBWebView" / std::wstring(process_architecture());
        std::filesystem::create_directories(library_folder);
        std::filesystem::copy_file(own_folder() / L"EmbeddedBrowserWebView.dll", library_folder / L"EmbeddedBrowserWebView.dll");
        user_data_ = folder_.path() / L"Данные";
        std::filesystem::create_directories(user_data_);

        const auto found = locate_runtime(MadeUpRegistry(version_folder.wstring()), process_architecture());
        ASSERT_TRUE(found);
        runtime_ = *found;
        ASSERT_EQ(std::filesystem::path(runtime_.library), library_folder / L"EmbeddedBrowserWebView.dll");
        stand_in_ = std::make_unique<StandIn>(runtime_.library);
        ASSERT_TRUE(stand_in_->loaded());
        auto context = build_shell_context(embedded_entries());
        ASSERT_TRUE(context) << context.error().message;
        context_ = std::move(*context);
    }

    void TearDown() override {
        // A quit message left by a closed window must not end the next case's loop.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    std::unique_ptr<WebView2Shell> open_shell() {
        auto shell = std::make_unique<WebView2Shell>(context_, std::make_unique<RecordingModalUi>(modal_, *stand_in_));
        const auto failed = shell->open(runtime_, user_data_.wstring());
        EXPECT_FALSE(failed.has_value()) << (failed ? platform_text(*failed) : "");
        return shell;
    }

    static std::string platform_text(const std::wstring& text) { return utf8_of(std::filesystem::path(text)); }

    // Runs the shell's own loop until the window is gone, stopped after 20 s by a quit message.
    static int run_to_end(WebView2Shell& shell) {
        const DWORD ui_thread = GetCurrentThreadId();
        std::atomic<bool> ended = false;
        std::atomic<bool> expired = false;
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!ended && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!ended) {
                expired = true;
                PostThreadMessageW(ui_thread, WM_QUIT, 99, 0);
            }
        });
        const int code = shell.run();
        ended = true;
        watchdog.join();
        EXPECT_FALSE(expired) << "the window did not close";
        return code;
    }

    Json state() const { return stand_in_->state(); }
    void page_says(const Json& bridge_message, const std::string& source = kPage) const {
        stand_in_->act(Json{{"do", "message"}, {"source", source}, {"json", bridge_message.dump()}});
    }

    test::TempFolder folder_{"webview2-stand-in"};
    std::filesystem::path user_data_;
    RuntimeLocation runtime_;
    std::unique_ptr<StandIn> stand_in_;
    ShellContext context_;
    ModalRecord modal_;
};

TEST_F(StandInRuntimeTest, TheWholeOrchestrationFromStartToCleanClose) {
    stand_in_->configure(Json::object());
    auto shell = open_shell();
    ASSERT_NE(shell->window(), nullptr);
    const HWND window = shell->window();

    // Environment, controller, settings, handlers, the bridge script, the filter, navigation, and
    // the page itself through the resource filter.
    ASSERT_TRUE(pump_until([&] { return !state()["responses"].empty(); }))
        << state()["calls"].dump(1) << (modal_.errors.empty() ? "" : platform_text(modal_.errors[0].second));
    Json s = state();
    EXPECT_EQ(s["calls"][0], "CreateWebViewEnvironmentWithOptionsInternal 1 0 " + utf8_of(user_data_));
    EXPECT_EQ(s["options"], (Json{{"arguments", ""}, {"language", "ru"}, {"version", "86.0.616.0"}}));
    EXPECT_EQ(s["background_at_creation"], "0");  // transparent from the first frame
    wchar_t leftover[8];
    EXPECT_EQ(GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", leftover, 8), 0u)
        << "a game started later would inherit the variable";
    for (const char* call : {
             "ICoreWebView2Environment.CreateCoreWebView2Controller window",
             "ICoreWebView2Settings.put_IsScriptEnabled 1",
             "ICoreWebView2Settings.put_IsWebMessageEnabled 1",
             "ICoreWebView2Settings.put_IsStatusBarEnabled 0",
             "ICoreWebView2Settings.put_AreDevToolsEnabled 0",
             "ICoreWebView2Settings.put_AreDefaultContextMenusEnabled 0",
             "ICoreWebView2Settings.put_AreHostObjectsAllowed 0",
             "ICoreWebView2Settings.put_IsZoomControlEnabled 0",
             "ICoreWebView2Settings.put_IsBuiltInErrorPageEnabled 0",
             "ICoreWebView2Settings.put_AreBrowserAcceleratorKeysEnabled 0",
             "ICoreWebView2.add_NavigationStarting",
             "ICoreWebView2.add_NewWindowRequested",
             "ICoreWebView2.add_WebMessageReceived",
             "ICoreWebView2.add_WebResourceRequested",
             "ICoreWebView2.AddScriptToExecuteOnDocumentCreated",
             "ICoreWebView2.AddWebResourceRequestedFilter https://quillstone.localhost/* 0",
             "ICoreWebView2Controller2.put_DefaultBackgroundColor 0 0 0 0",
             "ICoreWebView2Controller.put_ZoomFactor 1",
             "ICoreWebView2Controller.put_IsVisible 1",
         }) {
        EXPECT_TRUE(has_call(s, call)) << call;
    }
    const std::string page = platform::windows::from_wide(page_address(context_));
    EXPECT_TRUE(page.starts_with(kPage)) << page;
    for (const std::string& call : {"ICoreWebView2.Navigate " + page, "event NavigationStarting " + page + " cancelled=0",
                                    "event WebResourceRequested " + page + " status=200"}) {
        EXPECT_TRUE(has_call(s, call)) << call;
    }
    EXPECT_EQ(s["document_scripts"].size(), 1u);
    EXPECT_NE(s["document_scripts"][0].get<std::string>().find("chrome?.webview"), std::string::npos);

    // The page and its files, each with its real content type and the embedded bytes.
    const auto index = decompress(*entry_with("/index.html"));
    ASSERT_TRUE(index);
    EXPECT_EQ(s["responses"][0]["reason"], "OK");
    EXPECT_NE(s["responses"][0]["headers"].get<std::string>().find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    EXPECT_EQ(s["responses"][0]["body_hex"], hex(*index));
    const EmbeddedEntry* script = entry_with(".js");
    const EmbeddedEntry* font = entry_with(".woff2");
    ASSERT_NE(script, nullptr);
    ASSERT_NE(font, nullptr);
    stand_in_->act({{"do", "request"}, {"uri", "https://quillstone.localhost" + std::string(script->path)}});
    stand_in_->act({{"do", "request"}, {"uri", "https://quillstone.localhost" + std::string(font->path)}});
    stand_in_->act({{"do", "request"}, {"uri", "https://quillstone.localhost/assets/missing.css"}});
    ASSERT_TRUE(pump_until([&] { return state()["responses"].size() == 4; }));
    s = state();
    EXPECT_NE(s["responses"][1]["headers"].get<std::string>().find("Content-Type: text/javascript; charset=utf-8"),
              std::string::npos);
    EXPECT_EQ(s["responses"][1]["body_hex"], hex(*decompress(*script)));
    EXPECT_NE(s["responses"][2]["headers"].get<std::string>().find("Content-Type: font/woff2"), std::string::npos);
    EXPECT_EQ(s["responses"][2]["body_hex"], hex(*decompress(*font)));
    EXPECT_EQ(s["responses"][3]["status"], 404);

    // A foreign navigation is cancelled and never reaches the resource filter; a new window is
    // handled without one.
    stand_in_->act({{"do", "navigate"}, {"uri", "https://example.com/"}});
    stand_in_->act({{"do", "new_window"}, {"uri", "https://example.com/popup"}});
    ASSERT_TRUE(pump_until([&] { return count_prefix(state()["calls"], "event NewWindowRequested") == 1; }));
    s = state();
    EXPECT_TRUE(has_call(s, "event NavigationStarting https://example.com/ cancelled=1"));
    EXPECT_EQ(count_prefix(s["calls"], "event WebResourceRequested https://example.com"), 0u);
    EXPECT_TRUE(has_call(s, "event NewWindowRequested https://example.com/popup handled=1 new_window=0"));

    // The bridge: the page announces itself, calls a command (a task: its reply comes from
    // another thread), and an event reaches it. A message from another origin is ignored.
    page_says(message("ready"));
    page_says(message("invoke", 7, "get_storage_value", R"({"name":"probe"})"), "https://example.com/");
    page_says(message("invoke", 1, "get_recommended_ram"));
    ASSERT_TRUE(pump_until([&] { return count_prefix(state()["scripts"], "window.__quillstone_native.resolve(1,") == 1; }));
    EXPECT_NE(last_with_prefix(state()["scripts"], "window.__quillstone_native.resolve(1,").find("resolve(1,true,"),
              std::string::npos);
    std::thread([&] { shell->emit("progress_classic", Json{{"percent", 42}}); }).join();
    ASSERT_TRUE(pump_until([&] {
        return count_prefix(state()["scripts"], R"(window.__quillstone_native.event("progress_classic",{"percent":42});)") == 1;
    }));
    EXPECT_EQ(count_prefix(state()["scripts"], "window.__quillstone_native.resolve(7,"), 0u);

    // The folder dialog and the move loop run from the window's own loop, never inside the
    // runtime's message handler; the page gets the folder afterwards.
    page_says(message("invoke", 2, "shell:pick_folder"));
    page_says(message("invoke", 3, "shell:start_drag"));
    ASSERT_TRUE(pump_until([&] { return count_prefix(state()["scripts"], "window.__quillstone_native.resolve(3,") == 1; }));
    EXPECT_EQ(modal_.picks, std::vector<int>{0});
    EXPECT_EQ(modal_.drags, std::vector<int>{0});
    EXPECT_EQ(last_with_prefix(state()["scripts"], "window.__quillstone_native.resolve(2,"),
              R"(window.__quillstone_native.resolve(2,true,"C:\\Игры\\Quillstone");)");

    // Focus follows the window into the web view.
    const std::size_t focus_before = count_prefix(state()["calls"], "ICoreWebView2Controller.MoveFocus 0");
    SendMessageW(window, WM_SETFOCUS, 0, 0);
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(count_prefix(state()["calls"], "ICoreWebView2Controller.MoveFocus 0"), focus_before + 2);

    // A move to a monitor of another scale: the suggested rectangle is applied and the web view
    // follows, inside the resize band.
    RECT suggested{100, 50, 100 + 1600, 50 + 950};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(window, &now);
    EXPECT_EQ(now.left, 100);
    EXPECT_EQ(now.top, 50);
    EXPECT_EQ(now.right - now.left, 1600);
    EXPECT_EQ(now.bottom - now.top, 950);
    RECT client{};
    GetClientRect(window, &client);
    const int band = resize_band(GetDpiForWindow(window), false);
    const RECT expected = view_bounds(client.right, client.bottom, band);
    EXPECT_EQ(last_with_prefix(state()["calls"], "ICoreWebView2Controller.put_Bounds"),
              "ICoreWebView2Controller.put_Bounds " + std::to_string(expected.left) + " " + std::to_string(expected.top) + " " +
                  std::to_string(expected.right) + " " + std::to_string(expected.bottom));
    EXPECT_GT(band, 0);

    // The band resizes the window; inside it the page has the pointer.
    const auto hit = [&](int x, int y) { return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
    EXPECT_EQ(hit(now.left, now.top), HTTOPLEFT);
    EXPECT_EQ(hit(now.left, now.top + 500), HTLEFT);
    EXPECT_EQ(hit(now.right - 1, now.bottom - 1), HTBOTTOMRIGHT);
    EXPECT_EQ(hit(now.left + 500, now.bottom - 1), HTBOTTOM);
    EXPECT_EQ(hit(now.left + 500, now.top + 500), HTCLIENT);

    // The launcher's icon on the window (and so on the task bar and in Alt+Tab).
    EXPECT_NE(GetClassLongPtrW(window, GCLP_HICON), 0);
    EXPECT_NE(GetClassLongPtrW(window, GCLP_HICONSM), 0);

    // The page's close button: the window goes, the web view is closed, and every reference the
    // shell took is given back.
    page_says(message("invoke", 4, "shell:close"));
    EXPECT_EQ(run_to_end(*shell), 0);
    EXPECT_TRUE(has_call(state(), "ICoreWebView2Controller.Close"));
    shell.reset();
    ASSERT_TRUE(pump_until([&] { return state()["pending"] == 0; }));
    s = state();
    EXPECT_EQ(s["live"], 0) << "stand-in objects still referenced";
    EXPECT_EQ(s["held"], 0) << "the shell's handlers still held";
    EXPECT_EQ(count_prefix(s["calls"], "ICoreWebView2Controller.Close"), 1u);
    for (const auto& call : s["calls"]) {
        EXPECT_EQ(call.get<std::string>().find("not scripted"), std::string::npos) << call;
        EXPECT_EQ(call.get<std::string>().find("answered 0x"), std::string::npos) << call;
    }
    for (const auto& [depth, text] : modal_.errors) ADD_FAILURE() << "failure shown: " << platform_text(text);
}

TEST_F(StandInRuntimeTest, AnOlderRuntimeAndARetriedEnvironmentStillShowThePage) {
    stand_in_->configure({{"old_runtime", true}, {"fail_first_environment", true}});
    auto shell = open_shell();
    ASSERT_TRUE(pump_until([&] { return !state()["responses"].empty(); })) << state()["calls"].dump(1);
    const Json s = state();
    // The loader's one retry, then the page, without the newer interfaces' settings.
    EXPECT_EQ(count_prefix(s["calls"], "CreateWebViewEnvironmentWithOptionsInternal"), 2u);
    EXPECT_EQ(count_prefix(s["calls"], "ICoreWebView2Settings.put_AreBrowserAcceleratorKeysEnabled"), 0u);
    EXPECT_EQ(count_prefix(s["calls"], "ICoreWebView2Controller2."), 0u);
    EXPECT_TRUE(has_call(s, "ICoreWebView2Settings.put_AreDefaultContextMenusEnabled 0"));
    EXPECT_EQ(s["responses"][0]["status"], 200);
    page_says(message("invoke", 1, "shell:close"));
    EXPECT_EQ(run_to_end(*shell), 0);
    shell.reset();
    ASSERT_TRUE(pump_until([&] { return state()["pending"] == 0; }));
    EXPECT_EQ(state()["live"], 0);
    EXPECT_EQ(state()["held"], 0);
}

TEST_F(StandInRuntimeTest, AControllerThatCannotBeMadeIsReportedFromTheWindowsOwnLoop) {
    stand_in_->configure({{"fail_controller", true}});
    auto shell = open_shell();
    EXPECT_EQ(run_to_end(*shell), 1);
    ASSERT_EQ(modal_.errors.size(), 1u);
    EXPECT_EQ(modal_.errors[0].first, 0) << "the message box ran inside the runtime's completion handler";
    EXPECT_NE(modal_.errors[0].second.find(L"0x80004005"), std::wstring::npos) << platform_text(modal_.errors[0].second);
    shell.reset();
    ASSERT_TRUE(pump_until([&] { return state()["pending"] == 0; }));
    EXPECT_EQ(state()["live"], 0);
    EXPECT_EQ(state()["held"], 0);
}

}  // namespace
