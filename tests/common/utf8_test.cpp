/*
 * Checks two treatments of bytes that may not be UTF-8: utf8_error describes the first bad place,
 * or gives nullopt for valid text, and utf8_lossy puts U+FFFD in place of bad parts.
 */
#include <gtest/gtest.h>

#include "common/utf8.hpp"

using namespace quill;

namespace {

TEST(Utf8, FirstInvalidPositionIsDescribed) {
    struct Case {
        std::string bytes;
        std::optional<std::string> error;
    };
    // The index counts bytes, and the length covers the bytes that still fitted a sequence: E2 82
    // fits until x, so 2. Text that ends inside a sequence is called incomplete instead.
    const std::vector<Case> cases{
        {"plain", std::nullopt},
        {"Привет", std::nullopt},
        {"\xF0\x9F\x98\x80", std::nullopt},
        {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},          // overlong
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate
        {"\xE2\x82x", "invalid utf-8 sequence of 2 bytes from index 0"},         // third byte wrong
        {"\xF0\x9F\x98x", "invalid utf-8 sequence of 3 bytes from index 0"},
        {"ok\xE2\x82", "incomplete utf-8 byte sequence from index 2"},
        {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_error(c.bytes), c.error) << c.bytes;
}

TEST(Utf8, LossyReplacesEachMaximalInvalidPart) {
    const auto lossy = [](std::string_view s) {
        return utf8_lossy({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    };
    // The literal is split because b is a hex digit and would join the \xFF escape.
    EXPECT_EQ(lossy("a\xFF" "b"), "a\uFFFDb");
    EXPECT_EQ(lossy("\xE2\x82x"), "\uFFFDx");  // two bytes, one replacement
    EXPECT_EQ(lossy("end\xF0\x9F"), "end\uFFFD");
    EXPECT_EQ(lossy("Ключ"), "Ключ");
}

}  // namespace
