#pragma once
// One instance per user: a per-user lock, plus a local socket on which the running instance takes
// the arguments of a later start.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace quill::platform {

using SecondStartHandler = std::function<void(std::vector<std::string> args)>;

// Held by the running instance; releases the lock and stops listening when it goes.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
};

struct InstanceClaim {
    std::unique_ptr<InstanceLock> lock;  // null: another instance runs and has been handed `args`
};

// `folder`: where the lock and the socket live (per user); `on_second_start` runs on a thread of
// the lock's own for each later start.
Result<InstanceClaim> claim_single_instance(const std::filesystem::path& folder, const std::vector<std::string>& args,
                                            SecondStartHandler on_second_start);

// The per-user folder for `app_id`: the user's runtime folder when there is one, else a private
// folder under the temporary directory.
Result<std::filesystem::path> instance_folder(std::string_view app_id);

}  // namespace quill::platform
