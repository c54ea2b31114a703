#pragma once
// What the e2e bridge answers. Any GET or HEAD outside the bridge's own paths is an asset of the
// embedded interface and needs no token, like the shell's asset host. Everything else must carry
// the session's token in the X-Quillstone-Token header:
//   POST /invoke        {command, args}      -> {ok: true, value} | {ok: false, error}
//   POST /events        {after: n | null}    -> {next, events: [{name, payload}], missed}
//   POST /emit          {name, payload}      -> {ok: true} | {ok: false, error}   (feeds the emit sink)
//   GET  /window-calls                       -> {calls: ["minimize", ...]}
//   POST /picked-folder {path: text | null}  -> {ok: true}   (what the folder picker answers next)

#include <chrono>
#include <mutex>
#include <string>

#include "commands/dispatcher.hpp"
#include "event_log.hpp"
#include "http.hpp"
#include "shell/embedded_content.hpp"
#include "test_facilities.hpp"

namespace quill::e2e {

inline constexpr std::string_view kTokenHeader = "x-quillstone-token";

// Everything the bridge's connections share. Lives as long as the process.
struct BridgeState {
    BridgeState(std::string session_token, std::span<const shell::EmbeddedEntry> assets);

    const std::string token;
    const std::span<const shell::EmbeddedEntry> content;
    EventLog events;
    TestFacilities facilities;
    // The shell calls inline commands and facilities on its one main thread; connections take
    // this lock to keep that guarantee.
    std::mutex main_thread;
    std::chrono::milliseconds poll_wait{15000};
    const commands::EmitSink emit;  // into `events`, the way the shell's sink feeds the page
    commands::Dispatcher dispatcher;  // last: its tasks may still use the members above
};

HttpResponse answer(BridgeState& state, const HttpRequest& request);

}  // namespace quill::e2e
