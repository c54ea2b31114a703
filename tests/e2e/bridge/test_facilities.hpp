#pragma once
// The shell facilities as the e2e bridge offers them: there is no window, so the window
// facilities are only recorded (the tests read the record). Start with the system is the real
// platform facility (the entry lands in the test's own home). The folder picker has no dialog: it
// answers what the test set last through the bridge (null, a cancel, until then). The clipboard
// keeps the last text written to it, for the tests to read.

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
    commands::CommandReply autostart_is_enabled() override;
    commands::CommandReply enable_autostart() override;
    commands::CommandReply disable_autostart() override;
    commands::CommandReply pick_folder() override;
    commands::CommandReply write_clipboard(const std::string& text) override;

    // The window facilities called so far, in order.
    std::vector<std::string> window_calls() const;

    // The last text written to the clipboard; null before the first.
    Json clipboard() const;

    // What the folder picker answers from now on: a path, or null for a cancelled dialog.
    void set_picked_folder(Json answer);

private:
    void record(std::string name);
    static commands::CommandReply unavailable(std::string_view name);

    mutable std::mutex lock_;
    std::vector<std::string> window_calls_;
    Json picked_folder_ = nullptr;
    Json clipboard_ = nullptr;
};

}  // namespace quill::e2e
