#pragma once
// The shell's window and system facilities as a test double: window moves and clipboard writes are
// recorded in `calls`; the other answers are the members below, set by the test.

#include <string>
#include <vector>

#include "shell/page_calls.hpp"

namespace quill::test {

class RecordingFacilities final : public shell::ShellFacilities {
public:
    void minimize() override { calls.push_back("minimize"); }
    void toggle_maximize() override { calls.push_back("toggle_maximize"); }
    void close() override { calls.push_back("close"); }
    void start_drag() override { calls.push_back("start_drag"); }
    commands::CommandReply autostart_is_enabled() override { return autostart_enabled; }
    commands::CommandReply enable_autostart() override { return enable_autostart_reply; }
    commands::CommandReply disable_autostart() override { return Json(nullptr); }
    commands::CommandReply pick_folder() override { return picked_folder; }
    commands::CommandReply write_clipboard(const std::string& text) override {
        calls.push_back("clipboard:" + text);
        return Json(nullptr);
    }

    std::vector<std::string> calls;
    commands::CommandReply autostart_enabled = Json(false);
    commands::CommandReply enable_autostart_reply = Json(nullptr);
    commands::CommandReply picked_folder = Json(nullptr);
};

}  // namespace quill::test
