/*
 * Stands in for the desktop shell by keeping what commands did in memory behind one mutex, so that
 * test requests on other connections can read or set it meanwhile. Getters return copies made
 * under the lock. The autostart calls keep no state here and pass straight to the shell's own
 * replies.
 */
#include "test_facilities.hpp"

#include "shell/autostart_replies.hpp"

namespace quill::e2e {

std::vector<std::string> TestFacilities::window_calls() const {
    std::lock_guard guard(lock_);
    return window_calls_;
}

void TestFacilities::record(std::string name) {
    std::lock_guard guard(lock_);
    window_calls_.push_back(std::move(name));
}

commands::CommandReply TestFacilities::autostart_is_enabled() { return shell::autostart_is_enabled_reply(); }
commands::CommandReply TestFacilities::enable_autostart() { return shell::enable_autostart_reply(); }
commands::CommandReply TestFacilities::disable_autostart() { return shell::disable_autostart_reply(); }

// Picking does not use the answer up: each pick returns the same value until set_picked_folder
// replaces it.
commands::CommandReply TestFacilities::pick_folder() {
    std::lock_guard guard(lock_);
    return picked_folder_;
}

void TestFacilities::set_picked_folder(Json answer) {
    std::lock_guard guard(lock_);
    picked_folder_ = std::move(answer);
}

commands::CommandReply TestFacilities::write_clipboard(const std::string& text) {
    std::lock_guard guard(lock_);
    clipboard_ = text;
    return Json(nullptr);
}

Json TestFacilities::clipboard() const {
    std::lock_guard guard(lock_);
    return clipboard_;
}

commands::CommandReply TestFacilities::unavailable(std::string_view name) {
    return fail(ErrorKind::Unavailable, "the shell facility `shell:" + std::string(name) +
                                                    "` is not available in the e2e bridge (there is no desktop shell)");
}

}  // namespace quill::e2e
