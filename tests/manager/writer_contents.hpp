#pragma once
// The two contents store_writer alternates between: large enough that a write takes a few
// milliseconds, so that kills land in the middle of one, and no larger: every kill waits for a
// first write, and the test's time is mostly writes (96 KB contents made it 4 to 5 times slower
// and moved more kills into the serialising, fewer into the file steps).

#include <string>

#include "common/json.hpp"

namespace quill::test {

inline Json writer_content(int which) {
    if (which == 0) return Json{{"kind", "letters"}, {"text", std::string(12 * 1024, 'a')}};
    return Json{{"kind", "numbers"}, {"list", Json(std::vector<int>(3 * 1024, 7))}};
}

}  // namespace quill::test
