/*
 * Turns a count of recent failures into a doubling, capped wait.
 */
#include "sign_in_limit.hpp"

#include <algorithm>

namespace quill::server {

std::chrono::milliseconds login_delay(const SignInLimit& limit, std::int64_t failures) {
    if (failures <= 0) return std::chrono::milliseconds(0);
    // Limiting the exponent keeps the shift in range for huge counts. The default setup gives 250,
    // 500, 1000, 2000, then 4000 ms.
    const auto doublings = std::min<std::int64_t>(failures - 1, 20);
    return std::min(limit.delay_unit * (std::int64_t{1} << doublings), limit.max_delay);
}

}  // namespace quill::server
