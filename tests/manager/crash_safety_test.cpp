#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "manager/store_document.hpp"
#include "manager/store_fixture.hpp"
#include "manager/writer_contents.hpp"
#include "support/helper_process.hpp"

using namespace quill;
using quill::test::HelperProcess;
using quill::test::StoreTest;

namespace {

constexpr std::string_view kConstant = "test-store-constant-0123456789ab";

TEST_F(StoreTest, AWriterKilledAtAnyMomentLeavesOneWholeContent) {
    ASSERT_EQ(key_source().constant, test::constant_of(kConstant));
    ASSERT_TRUE(manager::set_value(store(), "payload", test::writer_content(0)));
    std::string expected[2];
    for (int i = 0; i < 2; ++i) {
        expected[i] = manager::write_store_document(manager::StoreDocument{{"payload", test::writer_content(i)}}).value();
    }

    // Kill moments spread over a few writes' time, so that kills land in every step of a write and
    // between writes, whatever this disk's flush costs.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(manager::set_value(store(), "payload", test::writer_content(i % 2)));
    const auto one_write = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started) / 3;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> delay_us(0, 2 * std::max<std::int64_t>(one_write.count(), 500));
    // Up to 200 kills within 90 s, and at least 20 however long they take: under Wine on a busy
    // machine one start of the writer can take seconds (the suite's timeout still bounds it).
    constexpr int kFewestKills = 20;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int kills = 0;
    int seen[2] = {0, 0};
    while (kills < 200 && (kills < kFewestKills || std::chrono::steady_clock::now() < deadline)) {
        HelperProcess writer(test::beside_this_program(QUILL_STORE_WRITER), {folder().string(), machine_file().string(), std::string(kConstant)});
        ASSERT_TRUE(writer.started());
        // "ready" once the first write is done (a line ends in "\r\n" on Windows).
        ASSERT_TRUE(writer.read_line(std::chrono::seconds(20)).starts_with("ready")) << "the writer never became ready";
        // The kill moment is what is being varied here, not a wait for some state.
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ASSERT_TRUE(writer.kill()) << "the writer ended by itself";
        ++kills;

        auto plain = manager::open_store(test::read_bytes(store_file()), key_source());
        ASSERT_TRUE(plain) << "after kill " << kills << ": " << plain.error().message;
        const bool first = *plain == expected[0];
        ASSERT_TRUE(first || *plain == expected[1]) << "after kill " << kills << ": " << plain->size() << " bytes";
        ++seen[first ? 0 : 1];
    }
    // Kills that never let a second write finish would prove nothing about the replacement.
    EXPECT_GT(seen[1], 0) << "no kill came after a completed write of the second content";
    RecordProperty("kills", kills);
    std::cout << kills << " kills, one write about " << one_write.count() << " us; left the first content " << seen[0] << " times, the second " << seen[1] << " times\n";
}

}  // namespace
