#pragma once
// The shell facilities as the e2e bridge offers them: there is no window, so the window
// facilities are only recorded (the tests read the record); everything that would reach the
// desktop (autostart, folder picker, clipboard) fails with a text saying so.

#include <mutex>
#include <string>
#include <vector>

#include "shell/page_calls.hpp"

namespace quill::e2e {

class TestFacilities final : public shell::ShellFacilities {
public:
    void minimize() override { record("minimize"); }
    void toggle_maximize() override { record("toggle_maximize"); }
    void close() override { record("close"); }
    void start_drag() override { record("start_drag"); }
    commands::CommandReply autostart_is_enabled() override { return unavailable("autostart_is_enabled"); }
    commands::CommandReply enable_autostart() override { return unavailable("autostart_enable"); }
    commands::CommandReply disable_autostart() override { return unavailable("autostart_disable"); }
    commands::CommandReply pick_folder() override { return unavailable("pick_folder"); }
    commands::CommandReply write_clipboard(const std::string&) override { return unavailable("clipboard_write"); }

    // The window facilities called so far, in order.
    std::vector<std::string> window_calls() const;

private:
    void record(std::string name);
    static commands::CommandReply unavailable(std::string_view name);

    mutable std::mutex lock_;
    std::vector<std::string> window_calls_;
};

}  // namespace quill::e2e
