#pragma once
// The stand-in WebView2 runtime's controls for its test: the library exports these beside the
// runtime's creation entry point. Plain C and text only, as the test program and the library each
// carry their own copy of the C++ runtime.

#include <cstddef>

extern "C" {
// Before the shell creates its environment: JSON {"old_runtime": bool (no ICoreWebView2Settings3,
// no ICoreWebView2Controller2), "fail_first_environment": bool, "fail_controller": bool}. Forgets
// everything recorded.
using QuillStandInConfigure = void (*)(const char* json);
// Something the page or the user does, run later from the thread's message loop as the runtime
// raises its events: JSON {"do": "navigate", "uri"} (the page navigates: NavigationStarting, then
// WebResourceRequested when it matches a filter and was not cancelled), {"do": "request", "uri"},
// {"do": "message", "source", "json"} (what the page's bridge posts), {"do": "new_window", "uri"}.
using QuillStandInAct = void (*)(const char* json);
// What was recorded, as JSON, copied into `buffer`; answers the size needed with the final NUL.
// {"calls": [text], "responses": [{"uri", "status", "reason", "headers", "body_hex"}],
//  "scripts": [ExecuteScript text], "posted": [PostWebMessage text], "document_scripts": [text],
//  "background_at_creation": text or null, "options": {...}, "live": stand-in objects alive,
//  "held": references to the shell's objects the stand-in holds, "pending": queued work}
using QuillStandInState = std::size_t (*)(char* buffer, std::size_t capacity);
// How many of the runtime's handlers are running at this moment (0: none).
using QuillStandInHandlerDepth = int (*)();
}

inline constexpr const char* kStandInConfigure = "quill_stand_in_configure";
inline constexpr const char* kStandInAct = "quill_stand_in_act";
inline constexpr const char* kStandInState = "quill_stand_in_state";
inline constexpr const char* kStandInHandlerDepth = "quill_stand_in_handler_depth";
