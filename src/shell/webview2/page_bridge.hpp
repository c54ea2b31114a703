#pragma once
// The native end of the page's bridge in the web view: messages from the page are routed by the
// shared route_page_call; replies and events reach the page as scripts run on the UI thread, held
// back until the current document's bridge has announced itself. A reply meant for an earlier
// document is dropped; a message from any document but the shell's own page is ignored.
// Everything here runs on the UI thread except emit() and the replies' arrival, which post to it.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "commands/dispatcher.hpp"
#include "shell/page_calls.hpp"

namespace quill::shell::webview2 {

class PageBridge {
public:
    using PostToUi = std::function<void(std::function<void()>)>;  // callable from any thread
    using RunScript = std::function<void(const std::string& script)>;

    PageBridge(commands::Dispatcher& dispatcher, ShellFacilities& facilities, PostToUi post, RunScript run);

    // A navigation to a new document begins: its bridge will announce itself again.
    void document_starting();
    // A message posted by a document; `source` is that document's address.
    void message(std::wstring_view source, std::string_view json);
    // An event for the page, from any thread.
    void emit(const std::string& name, const Json& payload);

private:
    struct Waiting {
        std::uint64_t document;
        bool reply;
        std::string script;
    };
    void deliver(Waiting item);

    commands::Dispatcher& dispatcher_;
    ShellFacilities& facilities_;
    PostToUi post_;
    RunScript run_;
    bool ready_ = false;
    std::uint64_t document_ = 0;
    std::deque<Waiting> waiting_;
};

}  // namespace quill::shell::webview2
