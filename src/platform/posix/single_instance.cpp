/*
 * Lets an exclusive flock on "instance.lock" decide which process is the running instance. The
 * winner binds "instance.sock" in the same folder and serves it on a thread; a process that finds
 * the lock taken connects there, sends its arguments as one JSON array and gets a null lock back.
 * The kernel drops the flock when its holder dies, so a crash never blocks the next start, while a
 * leftover socket file has to be removed by hand. Everything done to the socket path by the winner
 * happens while it holds the lock.
 */
#include "platform/single_instance.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "common/json.hpp"
#include "platform/folder.hpp"
#include "platform/os_error.hpp"
#include "platform/socket.hpp"

namespace quill::platform {
namespace {

// Checked before each receive, so a message can overshoot by one buffer: 65535 bytes plus a full
// 4096 make 69631.
constexpr std::size_t kMaxMessage = 64 * 1024;

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The path and its final NUL must both fit: with the 108 bytes Linux gives sun_path, 107
    // characters pass and 108 fail.
    if (text.size() >= sizeof address.sun_path) return fail(ErrorKind::InvalidInput, "socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

class PosixInstanceLock final : public InstanceLock {
public:
    PosixInstanceLock(int lock_fd, Socket listener, std::filesystem::path socket_path, SecondStartHandler handler)
        : lock_fd_(lock_fd), listener_(std::move(listener)), socket_path_(std::move(socket_path)) {
        // Started in the body, once all the fields that serve uses are built. The thread keeps
        // `this`, so the object must stay where it is.
        thread_ = std::thread([this, handler = std::move(handler)] { serve(handler); });
    }
    // Shutting the listener down ends the blocked accept, and the join waits for a handler still
    // running, so a handler must not destroy this object. The socket file goes before the lock
    // does; the other way round, this could delete the socket of the next instance.
    ~PosixInstanceLock() override {
        listener_.shutdown_both();
        thread_.join();
        ::unlink(socket_path_.c_str());
        ::close(lock_fd_);  // releases the lock
    }

private:
    void serve(const SecondStartHandler& handler) {
        for (;;) {
            auto peer = accept_from(listener_);
            if (!peer) return;  // shut down
            (void)peer->set_receive_timeout_ms(2000);
            std::string message;
            std::uint8_t buffer[4096];
            // The sender marks the end of its message by closing the connection; an error or two
            // seconds of silence ends it too.
            while (message.size() < kMaxMessage) {
                auto n = peer->receive(buffer);
                if (!n || *n == 0) break;
                message.append(reinterpret_cast<const char*>(buffer), *n);
            }
            std::vector<std::string> args;
            // Entries that are not strings are dropped. A message that is no JSON array still
            // counts as a second start, with no arguments.
            if (auto parsed = parse_json(message); parsed && parsed->value.is_array()) {
                for (const auto& a : parsed->value) {
                    if (a.is_string()) args.push_back(a.get<std::string>());
                }
            }
            if (handler) handler(std::move(args));
        }
    }

    int lock_fd_;
    Socket listener_;
    std::filesystem::path socket_path_;
    std::thread thread_;
};

// Tries 20 times, 100 ms apart, so it gives up after about two seconds with the error of the last
// connect.
Result<void> hand_over(const std::filesystem::path& socket_path, const std::vector<std::string>& args) {
    auto address = socket_address(socket_path);
    if (!address) return std::unexpected(address.error());
    Json list = Json::array();
    for (const auto& a : args) list.push_back(a);
    // Arguments need not be valid UTF-8; with `replace`, bad bytes become U+FFFD where dump would
    // otherwise throw.
    const std::string message = list.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The running instance may be between taking the lock and listening: try for a moment.
    Error last;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A new socket for each attempt, as POSIX leaves the state of one whose connect failed
        // unspecified.
        Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!socket.valid()) return last_error();
        if (::connect(static_cast<int>(socket.native()), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
            while (!rest.empty()) {
                auto sent = socket.send(rest);
                if (!sent || *sent == 0) break;
                rest = rest.subspan(*sent);
            }
            return {};
        }
        last = os_error(errno);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::unexpected(last);
}

}  // namespace

Result<std::filesystem::path> instance_folder(std::string_view app_id) {
    std::filesystem::path folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        folder = std::filesystem::path(runtime) / std::string(app_id);
    } else {
        folder = std::filesystem::temp_directory_path() / (std::string(app_id) + "-" + std::to_string(::getuid()));
    }
    // An existing folder is fine here because the checks below judge it just like a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
    // The folder must be ours and private, or another user could hold our lock or socket.
    struct stat info {};
    // lstat looks at the entry itself, so a link to a folder fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &info) != 0) return last_error();
    // Any group or other permission bit is refused: 0750 & 0077 leaves 0050.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        return fail(ErrorKind::InvalidInput, "the instance folder " + folder.string() + " is not a private folder of this user");
    }
    return folder;
}

Result<InstanceClaim> claim_single_instance(const std::filesystem::path& folder, const std::vector<std::string>& args,
                                            SecondStartHandler on_second_start) {
    const auto socket_path = folder / "instance.sock";
    // Through the folder held open, never through a link: a lock file that is a link fails.
    auto opened = Folder::open(folder);
    if (!opened) return std::unexpected(opened.error());
    // Without O_CLOEXEC a program started from here would inherit the descriptor and keep the lock
    // after this process ends. The lock file itself is never deleted, since two processes could
    // then each lock a different file of that name.
    const int lock_fd = ::openat(static_cast<int>(opened->native()), "instance.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return last_error();
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock_fd);
        if (error != EWOULDBLOCK) return std::unexpected(os_error(error));
        if (auto handed = hand_over(socket_path, args); !handed) return std::unexpected(handed.error());
        return InstanceClaim{};
    }

    // Until PosixInstanceLock takes it over, lock_fd is a bare descriptor, so each failure from
    // here on must close it, which also frees the lock.
    auto close_and_fail = [lock_fd](Error error) -> Result<InstanceClaim> {
        ::close(lock_fd);
        return std::unexpected(std::move(error));
    };
    auto address = socket_address(socket_path);
    if (!address) return close_and_fail(address.error());
    ::unlink(socket_path.c_str());  // left behind by an instance that did not end cleanly
    Socket listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid()) return close_and_fail(os_error(errno));
    if (::bind(static_cast<int>(listener.native()), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(static_cast<int>(listener.native()), 8) != 0) {
        return close_and_fail(os_error(errno));
    }
    return InstanceClaim{std::make_unique<PosixInstanceLock>(lock_fd, std::move(listener), socket_path, std::move(on_second_start))};
}

}  // namespace quill::platform
