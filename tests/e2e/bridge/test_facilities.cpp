#include "test_facilities.hpp"

namespace quill::e2e {

std::vector<std::string> TestFacilities::window_calls() const {
    std::lock_guard guard(lock_);
    return window_calls_;
}

void TestFacilities::record(std::string name) {
    std::lock_guard guard(lock_);
    window_calls_.push_back(std::move(name));
}

commands::CommandReply TestFacilities::unavailable(std::string_view name) {
    return std::unexpected("the shell facility `shell:" + std::string(name) +
                           "` is not available in the e2e bridge (there is no desktop shell)");
}

}  // namespace quill::e2e
