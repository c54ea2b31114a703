#pragma once
// The two contents store_writer alternates between: large enough that a write takes a while, so
// that kills land in the middle of one.

#include <string>

#include "common/json.hpp"

namespace quill::test {

inline Json writer_content(int which) {
    if (which == 0) return Json{{"kind", "letters"}, {"text", std::string(96 * 1024, 'a')}};
    return Json{{"kind", "numbers"}, {"list", Json(std::vector<int>(24 * 1024, 7))}};
}

}  // namespace quill::test
