#include "test_facilities.hpp"

#include "platform/autostart.hpp"
#include "platform/process.hpp"

namespace quill::e2e {

std::vector<std::string> TestFacilities::window_calls() const {
    std::lock_guard guard(lock_);
    return window_calls_;
}

void TestFacilities::record(std::string name) {
    std::lock_guard guard(lock_);
    window_calls_.push_back(std::move(name));
}

namespace {

commands::CommandReply reply_of(const IoResult<void>& done) {
    if (!done) return std::unexpected(done.error().message);
    return Json(nullptr);
}

}  // namespace

commands::CommandReply TestFacilities::autostart_is_enabled() {
    auto enabled = platform::autostart_is_enabled();
    if (!enabled) return std::unexpected(enabled.error().message);
    return Json(*enabled);
}

commands::CommandReply TestFacilities::enable_autostart() {
    auto executable = platform::current_executable();
    if (!executable) return std::unexpected(executable.error().message);
    return reply_of(platform::enable_autostart(*executable));
}

commands::CommandReply TestFacilities::disable_autostart() { return reply_of(platform::disable_autostart()); }

commands::CommandReply TestFacilities::pick_folder() {
    std::lock_guard guard(lock_);
    return picked_folder_;
}

void TestFacilities::set_picked_folder(Json answer) {
    std::lock_guard guard(lock_);
    picked_folder_ = std::move(answer);
}

commands::CommandReply TestFacilities::unavailable(std::string_view name) {
    return std::unexpected("the shell facility `shell:" + std::string(name) +
                           "` is not available in the e2e bridge (there is no desktop shell)");
}

}  // namespace quill::e2e
