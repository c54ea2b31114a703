#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "manager/store_document.hpp"
#include "manager/store_fixture.hpp"
#include "manager/writer_contents.hpp"

extern char** environ;

using namespace quill;
using quill::test::StoreTest;

namespace {

constexpr std::string_view kConstant = "test-store-constant-0123456789ab";

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A running store_writer; killed and reaped when the object goes, whatever happened before.
class Writer {
public:
    Writer(const std::filesystem::path& folder, const std::filesystem::path& machine_file) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        out_ = Fd(ends[0]);
        Fd write_end(ends[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
        const std::string folder_arg = folder.string(), machine_arg = machine_file.string(), constant(kConstant);
        const char* argv[] = {QUILL_STORE_WRITER, folder_arg.c_str(), machine_arg.c_str(), constant.c_str(), nullptr};
        if (::posix_spawn(&pid_, QUILL_STORE_WRITER, &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { kill(); }

    bool started() const { return pid_ > 0; }

    // Polls stdout until the writer says it has written once (or ends, or 20 s pass).
    bool wait_ready() const {
        std::string seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_.get(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[64];
            const ssize_t got = ::read(out_.get(), buffer, sizeof buffer);
            if (got <= 0) return false;
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return seen.starts_with("ready\n");
    }

    // SIGKILL and reap; true when it was still running (it never ends by itself).
    bool kill() {
        if (pid_ <= 0) return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(std::exchange(pid_, -1), &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    Fd out_;
    pid_t pid_ = -1;
};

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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int kills = 0;
    int seen[2] = {0, 0};
    while (kills < 200 && std::chrono::steady_clock::now() < deadline) {
        Writer writer(folder(), machine_file());
        ASSERT_TRUE(writer.started());
        ASSERT_TRUE(writer.wait_ready());
        // The kill moment is what is being varied here, not a wait for some state.
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ASSERT_TRUE(writer.kill()) << "the writer ended by itself";
        ++kills;

        auto plain = manager::open_store(test::read_bytes(store_file()), key_source());
        ASSERT_TRUE(plain) << "after kill " << kills << ": " << plain.error();
        const bool first = *plain == expected[0];
        ASSERT_TRUE(first || *plain == expected[1]) << "after kill " << kills << ": " << plain->size() << " bytes";
        ++seen[first ? 0 : 1];
    }
    EXPECT_GE(kills, 20) << "too few kills within the time bound";
    // Kills that never let a second write finish would prove nothing about the replacement.
    EXPECT_GT(seen[1], 0) << "no kill came after a completed write of the second content";
    RecordProperty("kills", kills);
    std::cout << kills << " kills, one write about " << one_write.count() << " us; left the first content " << seen[0] << " times, the second " << seen[1] << " times\n";
}

}  // namespace
