// The Windows platform services on the system's own calls (run under Wine here: where Wine does
// not behave as Windows does, a test says so).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "common/utf8_path.hpp"
#include "platform/app_data.hpp"
#include "platform/child_process.hpp"
#include "platform/disk.hpp"
#include "platform/files.hpp"
#include "platform/handoff_channel.hpp"
#include "platform/machine_value.hpp"
#include "platform/process.hpp"
#include "platform/single_instance.hpp"
#include "platform/socket.hpp"
#include "platform/sync.hpp"
#include "platform/windows/autostart_task.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/instance_pipe_name.hpp"
#include "platform/windows/wide.hpp"
#include "rest/temp_tree.hpp"
#include "support/build_paths.hpp"
#include "support/scoped_env.hpp"

using namespace quill;
using namespace quill::platform;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A fresh folder below the temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        path_ = fs::temp_directory_path() / (L"quill-platform-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                             std::to_wstring(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

std::string read_text(const fs::path& path) {
    auto bytes = read_whole_file(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<unreadable>";
}

// A test key under HKEY_LOCAL_MACHINE with one value of each kind the store key may meet.
class MachineKey : public ::testing::Test {
protected:
    static constexpr wchar_t kKey[] = L"SOFTWARE\\QuillstonePlatformTest";
    void SetUp() override {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        set(key, L"plain", REG_SZ, std::wstring(L"abc-123\0\0", 9));
        set(key, L"expand", REG_EXPAND_SZ, std::wstring(L"%SystemRoot%\\id\0", 16));
        set(key, L"multi", REG_MULTI_SZ, std::wstring(L"one\0two\0\0", 9));
        const DWORD number = 7;
        ::RegSetValueExW(key, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        ::RegCloseKey(key);
    }
    void TearDown() override { ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY, 0); }

    static void set(HKEY key, const wchar_t* name, DWORD type, const std::wstring& data) {
        ::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    }
    static auto read(const std::string& key, const std::string& value) {
        return read_machine_value(MachineValueSource{{}, key, value});
    }
};

TEST_F(MachineKey, StringTypesAreReadAsTheStoreKeyNeedsThem) {
    EXPECT_EQ(read("SOFTWARE\\QuillstonePlatformTest", "plain").value_or("<failed>"), "abc-123");
    EXPECT_EQ(read("SOFTWARE\\QuillstonePlatformTest", "expand").value_or("<failed>"), "%SystemRoot%\\id");
    EXPECT_EQ(read("SOFTWARE\\QuillstonePlatformTest", "multi").value_or("<failed>"), "one\ntwo");
}

TEST_F(MachineKey, FailuresNameTheStepAndTheSystemError) {
    struct Case {
        std::string key, value;
        MachineValueStep step;
        std::string code;
    };
    const std::vector<Case> cases{
        {"SOFTWARE\\QuillstonePlatformTest", "number", MachineValueStep::Read, "(os error 222)"},
        {"SOFTWARE\\QuillstonePlatformTest", "missing", MachineValueStep::Read, "(os error 2)"},
        {"SOFTWARE\\QuillstoneNoSuchKey", "plain", MachineValueStep::Open, "(os error 2)"},
    };
    for (const auto& c : cases) {
        const auto result = read(c.key, c.value);
        ASSERT_FALSE(result.has_value()) << c.value;
        EXPECT_EQ(result.error().step, c.step) << c.value;
        EXPECT_TRUE(result.error().error.message.ends_with(c.code)) << result.error().error.message;
    }
}

TEST(WindowsMachineValue, TheMachineIdentifierIsReadable) {
    const auto guid = read_machine_value(MachineValueSource{{}, "SOFTWARE\\Microsoft\\Cryptography", "MachineGuid"});
    ASSERT_TRUE(guid.has_value()) << guid.error().error.message;
    EXPECT_EQ(guid->size(), 36u) << *guid;
    EXPECT_EQ(read_machine_value(MachineValueSource{{}, "SOFTWARE\\Microsoft\\Cryptography", "MachineGuid"}).value_or(""), *guid);
}

TEST(WindowsFolders, RoamingApplicationData) {
    const auto folder = app_data_dir("QuillstoneLauncher");
    ASSERT_TRUE(folder.has_value()) << folder.error().message;
    wchar_t roaming[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableW(L"APPDATA", roaming, MAX_PATH), 0u);
    EXPECT_EQ(*folder, fs::path(roaming) / L"QuillstoneLauncher");
    EXPECT_EQ(user_data_dir("QuillstoneLauncher").value_or(""), *folder);
    EXPECT_EQ(app_data_dir("Игра")->filename(), fs::path(L"\u0418\u0433\u0440\u0430"));
}

TEST(WindowsDisk, FreeSpaceOfTheNamedDrive) {
    ULARGE_INTEGER system{};
    ASSERT_TRUE(::GetDiskFreeSpaceExW(L"C:\\", &system, nullptr, nullptr));
    const auto space = available_space(path_from_utf8("C:\\no\\such\\folder\\yet"));
    ASSERT_TRUE(space.has_value()) << space.error().message;
    // Others may write meanwhile: the same volume's figure, give or take 64 MiB.
    EXPECT_NEAR(static_cast<double>(*space), static_cast<double>(system.QuadPart), 64.0 * 1024 * 1024);
    // A drive that does not exist fails; a relative path asks about the empty name.
    EXPECT_FALSE(available_space(path_from_utf8("Q:\\games")).has_value());
    const auto relative = available_space(path_from_utf8("games\\x"));
    ULARGE_INTEGER empty_name{};
    EXPECT_EQ(relative.has_value(), ::GetDiskFreeSpaceExW(L"", &empty_name, nullptr, nullptr) != FALSE);
}

TEST(WindowsFiles, ReplaceAtomicallyWritesAndReplacesWholeFiles) {
    TempFolder folder;
    const auto store = folder.path() / L"source.json";
    // A leftover temporary file from an earlier crash is taken over.
    { std::ofstream(fs::path(store).concat(L".tmp")) << "leftover that is much longer than the new contents"; }
    const std::string first = "first";
    ASSERT_TRUE(replace_file_atomically(store, std::span(reinterpret_cast<const std::uint8_t*>(first.data()), first.size())));
    EXPECT_EQ(read_text(store), "first");
    const std::string second = "second, longer";
    ASSERT_TRUE(replace_file_atomically(store, std::span(reinterpret_cast<const std::uint8_t*>(second.data()), second.size())));
    EXPECT_EQ(read_text(store), second);
    EXPECT_FALSE(fs::exists(fs::path(store).concat(L".tmp")));
}

TEST(WindowsFiles, ProgramSuffixAndSeparator) {
    EXPECT_EQ(executable_suffix(), ".exe");
    EXPECT_EQ(path_separator(), '\\');
    const auto self = current_executable();
    ASSERT_TRUE(self.has_value()) << self.error().message;
    EXPECT_EQ(self->extension(), L".exe");
    EXPECT_TRUE(fs::exists(*self));
}

// On Windows a running program's file cannot be deleted; a file held open without delete sharing
// stands in for it (Wine keeps share modes between its processes as Windows does, but lets a
// running program's file be deleted, so a real running program would prove nothing here).
TEST(WindowsFiles, OldProgramIsDeletedOnceNothingHoldsIt) {
    TempFolder folder;
    const auto old_program = folder.path() / L"QuillstoneLauncher.exe";
    { std::ofstream(old_program) << "old"; }
    HANDLE held = ::CreateFileW(old_program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(wait_until_replaceable(old_program, {150ms, 50ms}));
    EXPECT_TRUE(fs::exists(old_program));
    // Let go while the wait retries: the file is deleted then.
    std::thread release([&] {
        std::this_thread::sleep_for(100ms);
        ::CloseHandle(held);
    });
    EXPECT_TRUE(wait_until_replaceable(old_program, {10s, 20ms}));
    release.join();
    EXPECT_FALSE(fs::exists(old_program));
    EXPECT_TRUE(wait_until_replaceable(old_program, {10ms, 10ms}));  // nothing there: nothing to wait for
}

std::string pipe_path(const char* what) {
    return "\\\\.\\pipe\\quill-test-" + std::string(what) + "-" + std::to_string(::GetCurrentProcessId());
}

TEST(WindowsHandoff, PayloadReachesTheServerAndThePeerIsKnown) {
    const auto path = pipe_path("handoff");
    auto listener = serve_handoff_channel(path);
    ASSERT_TRUE(listener.has_value()) << listener.error().message;
    std::string received;
    std::thread server([&] {
        auto connection = listener->accept(10s);
        ASSERT_TRUE(connection.has_value()) << connection.error().message;
        std::uint8_t buffer[4096];
        for (;;) {
            auto n = connection->read(buffer);
            if (!n || *n == 0) break;
            received.append(reinterpret_cast<const char*>(buffer), *n);
        }
    });
    auto client = open_handoff_channel(path);
    ASSERT_TRUE(client.has_value()) << client.error().message;
    const auto peer = client->peer_process();
    ASSERT_TRUE(peer.has_value()) << peer.error().message;
    EXPECT_EQ(*peer, current_process_id());
    const std::string payload(100000, 'q');
    EXPECT_TRUE(client->write_all(std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size())));
    EXPECT_TRUE(client->close());
    server.join();
    EXPECT_EQ(received, payload);
}

TEST(WindowsHandoff, NobodyServingFailsAtOnceAndABusyPipeIsWaitedFor) {
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(open_handoff_channel(pipe_path("nobody")).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

    const auto path = pipe_path("busy");
    auto listener = serve_handoff_channel(path);
    ASSERT_TRUE(listener.has_value());
    auto first = open_handoff_channel(path);  // takes the only instance
    ASSERT_TRUE(first.has_value());
    std::optional<Result<HandoffConnection>> second;
    std::thread waiter([&] { second = open_handoff_channel(path); });
    auto served_first = listener->accept(10s);  // makes the next instance
    ASSERT_TRUE(served_first.has_value());
    waiter.join();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->has_value()) << (second->has_value() ? "" : second->error().message);
}

fs::path system_program(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return fs::path(std::wstring(folder, length)) / name;
}

TEST(WindowsChildProcess, OutputComesThroughThePipe) {
    auto child = start_as_player(system_program(L"hostname.exe"));
    ASSERT_TRUE(child.has_value()) << child.error().message;
    auto output = child->take_output();
    std::string text;
    std::uint8_t buffer[256];
    for (;;) {
        auto n = output.read(buffer);
        ASSERT_TRUE(n.has_value()) << n.error().message;
        if (*n == 0) break;
        text.append(reinterpret_cast<const char*>(buffer), *n);
    }
    // hostname prints the machine's name and a line end.
    wchar_t name[256];
    DWORD size = 256;
    ASSERT_TRUE(::GetComputerNameExW(ComputerNameDnsHostname, name, &size));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    EXPECT_EQ(::CompareStringOrdinal(quill::platform::windows::to_wide(text).c_str(), -1, name, -1, TRUE), CSTR_EQUAL) << text;
    EXPECT_EQ(child->wait(), 0);
    EXPECT_FALSE(start_as_player(system_program(L"no-such-program.exe")).has_value());
}

// The parent links are looked at while the child runs (one that has ended is no longer in the
// system's list of processes): the starter double in its "talk" mode writes more than the pipe
// holds, so it waits until the test reads.
TEST(WindowsChildProcess, ARunningChildIsADescendant) {
    test::ScopedEnv talk("QUILL_STARTER_DOUBLE", "talk");
    auto child = start_as_player(test::starter_double());
    ASSERT_TRUE(child.has_value()) << child.error().message;
    EXPECT_TRUE(is_same_or_descendant(child->id(), current_process_id()));
    EXPECT_TRUE(is_same_or_descendant(child->id(), child->id()));
    EXPECT_FALSE(is_same_or_descendant(current_process_id(), child->id()));
    auto output = child->take_output();
    std::size_t total = 0;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        auto n = output.read(buffer);
        ASSERT_TRUE(n.has_value()) << n.error().message;
        if (*n == 0) break;
        total += *n;
    }
    EXPECT_GT(total, std::size_t{1} << 20);
    EXPECT_EQ(child->wait(), 0);
}

TEST(WindowsSingleInstance, ASecondStartHandsItsArgumentsToTheFirst) {
    TempFolder folder;
    platform::Mutex mutex;
    platform::ConditionVariable arrived;
    std::vector<std::string> handed;
    auto first = claim_single_instance(folder.path(), {}, [&](std::vector<std::string> args) {
        std::lock_guard lock(mutex);
        handed = std::move(args);
        arrived.notify_all();
    });
    ASSERT_TRUE(first.has_value()) << first.error().message;
    ASSERT_NE(first->lock, nullptr);
    auto second = claim_single_instance(folder.path(), {"--update", "C:\\Игра"}, {});
    ASSERT_TRUE(second.has_value()) << second.error().message;
    EXPECT_EQ(second->lock, nullptr);
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(arrived.wait_for(lock, 10s, [&] { return !handed.empty(); }));
    }
    EXPECT_EQ(handed, (std::vector<std::string>{"--update", "C:\\Игра"}));
    first->lock.reset();
    // Once the first has ended, the next start is the instance.
    auto third = claim_single_instance(folder.path(), {}, {});
    ASSERT_TRUE(third.has_value());
    EXPECT_NE(third->lock, nullptr);
}

// The instance folder in the user's local application data is the player's to change: a junction
// there (under Wine a Unix link to a folder) must not lead the elevated launcher to create or hold
// a lock file in the folder it points to.
TEST(WindowsSingleInstance, AnInstanceFolderThatIsALinkIsRefused) {
    TempFolder folder;
    const auto elsewhere = folder.path() / L"elsewhere";
    fs::create_directories(elsewhere);
    if (!test::plant_folder_link(elsewhere, folder.path() / L"instance")) GTEST_SKIP() << "no folder link can be made here";
    const auto claim = claim_single_instance(folder.path() / L"instance", {}, {});
    EXPECT_FALSE(claim.has_value());
    EXPECT_EQ(claim ? ErrorKind::Other : claim.error().kind, ErrorKind::Link);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    test::remove_tree(folder.path() / L"instance");  // before the folder goes: see remove_tree
}

// Another user's program holding the pipe's name cannot keep the launcher from starting: this
// instance runs without the hand-over. The name carries the user's SID.
TEST(WindowsSingleInstance, APipeNameTakenByAnotherProgramLeavesTheInstanceRunning) {
    TempFolder folder;
    const std::wstring name = windows::instance_pipe_name(folder.path());
    const auto sid = windows::current_user_sid();
    ASSERT_TRUE(sid.has_value());
    EXPECT_NE(name.find(L"\\\\.\\pipe\\QuillstoneLauncher-instance-" + *sid + L"-"), std::wstring::npos);
    const windows::Handle squatter(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                             PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr));
    ASSERT_TRUE(squatter.valid());
    testing::internal::CaptureStderr();
    auto claim = claim_single_instance(folder.path(), {}, [](std::vector<std::string>) {});
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(claim.has_value()) << claim.error().message;
    EXPECT_NE(claim->lock, nullptr);
    EXPECT_NE(said.find("Single instance: the hand-over pipe is taken"), std::string::npos) << said;
    claim->lock.reset();  // ends without a serving thread to stop
}

// A connection shut down on this side reads as its end (WSAESHUTDOWN), not as an error.
TEST(WindowsSocket, ShutDownConnectionReadsAsEnd) {
    auto listener = listen_loopback(0);
    ASSERT_TRUE(listener.has_value()) << listener.error().message;
    auto port = local_port(*listener);
    ASSERT_TRUE(port.has_value());
    auto addresses = resolve("127.0.0.1", *port);
    ASSERT_TRUE(addresses.has_value() && !addresses->empty());
    EXPECT_EQ(addresses->front().to_string(), "127.0.0.1:" + std::to_string(*port));
    auto client = connect_to(addresses->front(), 3000);
    ASSERT_TRUE(client.has_value()) << client.error().message;
    auto served = accept_from(*listener);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(peer_host(*served), "127.0.0.1");
    auto writer = client->duplicate();
    ASSERT_TRUE(writer.has_value()) << writer.error().message;
    const std::uint8_t hello[] = {'h', 'i'};
    EXPECT_EQ(writer->send(hello), 2u);
    std::uint8_t buffer[8];
    EXPECT_EQ(served->receive(buffer), 2u);
    client->shutdown_both();
    EXPECT_EQ(client->receive(buffer), 0u);
    EXPECT_EQ(served->receive(buffer), 0u);  // the peer's end too
    ASSERT_TRUE(served->set_receive_timeout_ms(100));
}

}  // namespace

// The launcher's mutex and condition variable are the system's own here (winpthreads' mutex can
// leave a woken thread waiting for a mutex nobody holds): a dozen waiters woken at once all get the
// mutex back, round after round, and a timed wait keeps to its deadline either way.
TEST(WindowsSync, EveryWaiterWokenAtOnceGetsTheMutexBack) {
    for (int round = 0; round < 20; ++round) {
        platform::Mutex mutex;
        platform::ConditionVariable changed;
        bool released = false;
        int woken = 0;
        std::vector<std::thread> waiters;
        for (int i = 0; i < 12; ++i) {
            waiters.emplace_back([&] {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return released; });
                ++woken;
            });
        }
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        for (auto& waiter : waiters) waiter.join();
        ASSERT_EQ(woken, 12) << "round " << round;
    }
}

// The session store's lock: readers hold it together, a writer alone, and every thread gets its
// turn when many arrive at once.
TEST(WindowsSync, SharedMutexLetsReadersShareAndWritersExclude) {
    platform::SharedMutex lock;
    {
        std::shared_lock first(lock);
        std::shared_lock second(lock, std::try_to_lock);
        EXPECT_TRUE(second.owns_lock());
        EXPECT_FALSE(lock.try_lock());
    }
    {
        std::unique_lock writer(lock);
        EXPECT_FALSE(lock.try_lock_shared());
    }
    int value = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([&, i] {
            for (int n = 0; n < 500; ++n) {
                if (i % 3 == 0) {
                    std::unique_lock writer(lock);
                    ++value;
                } else {
                    std::shared_lock reader(lock);
                    EXPECT_GE(value, 0);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(value, 4 * 500);
}

TEST(WindowsSync, TimedWaitEndsAtItsDeadlineOrWhenReady) {
    platform::Mutex mutex;
    platform::ConditionVariable changed;
    bool ready = false;
    {
        std::unique_lock lock(mutex);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(changed.wait_for(lock, 150ms, [&] { return ready; }));
        EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
    }
    std::thread setter([&] {
        std::lock_guard lock(mutex);
        ready = true;
        changed.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return ready; }));
    }
    setter.join();
}
