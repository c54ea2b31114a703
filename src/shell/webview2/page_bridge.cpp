/*
 * Carries calls from the page to the dispatcher and the shell's facilities, and scripts back to
 * it. Replies and events both go through the poster and end in deliver(), which runs, queues or
 * drops them. The ready flag, document counter and queue have no lock, so they are touched only in
 * work on the UI thread.
 */
#include "shell/webview2/page_bridge.hpp"

#include "shell/webview2/page_origin.hpp"

namespace quill::shell::webview2 {

PageBridge::PageBridge(commands::Dispatcher& dispatcher, ShellFacilities& facilities, PostToUi post, RunScript run)
    : dispatcher_(dispatcher), facilities_(facilities), post_(std::move(post)), run_(std::move(run)) {}

void PageBridge::document_starting() {
    ready_ = false;
    // Replies remember the number current at their call: one asked under document 3 is dropped
    // once this makes it 4.
    ++document_;
}

void PageBridge::message(std::wstring_view source, std::string_view json) {
    if (!is_own_page(source)) return;
    auto parsed = parse_page_message(json);
    if (!parsed) return;
    if (parsed->kind == PageMessage::Kind::Ready) {
        ready_ = true;
        // The queue is emptied first and the flag is already set, so deliver() runs each item in
        // arrival order, or drops a reply to an earlier document.
        std::deque<Waiting> waiting;
        waiting.swap(waiting_);
        for (Waiting& item : waiting) deliver(std::move(item));
        return;
    }
    const std::uint64_t document = document_;
    const std::int64_t id = parsed->id;
    route_page_call(dispatcher_, facilities_, parsed->command, parsed->args_json,
                    [this, document, id](commands::CommandReply reply) {
                        // The script is built where the reply arrives; only the finished text
                        // crosses to the UI thread.
                        post_([this, document, script = reply_script(id, reply)]() mutable {
                            deliver(Waiting{document, true, std::move(script)});
                        });
                    });
}

void PageBridge::emit(const std::string& name, const Json& payload) {
    // The counter is read inside the posted work, not on the caller's thread.
    post_([this, script = event_script(name, payload)]() mutable { deliver(Waiting{document_, false, std::move(script)}); });
}

void PageBridge::deliver(Waiting item) {
    // The document that asked is gone; events still describe the current state of things.
    if (item.reply && item.document != document_) return;
    if (!ready_) {
        waiting_.push_back(std::move(item));
        return;
    }
    run_(item.script);
}

}  // namespace quill::shell::webview2
