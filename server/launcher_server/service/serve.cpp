/*
 * Runs the server from start to exit code. Configuration, key, launcher image and database come
 * first, then the signal mask, then the threads: listener, purger, side port, control socket and
 * signal thread. The calling thread stays in run() until the signal thread drains the server, and
 * the rest is then taken down in order. The storage is shared by the listener and the purger, and
 * a reload can come from SIGHUP or from the control socket.
 */
#include "serve.hpp"

#include <pthread.h>
#include <signal.h>

#include <csignal>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "accounts/players.hpp"
#include "accounts/users_file.hpp"
#include "config/config_state.hpp"
#include "control_socket.hpp"
#include "launcher_server.hpp"
#include "open_database.hpp"
#include "platform/files.hpp"
#include "quill_build_settings.hpp"
#include "side_port.hpp"

namespace quill::server {
namespace {

constexpr auto kPurgeInterval = std::chrono::seconds(60);

void log(const std::string& line) { std::cerr << "launcher-server: " << line << std::endl; }

// The offered launcher: the given file, else the data folder's when there is one.
Result<std::optional<std::vector<std::uint8_t>>> load_launcher_image(const Settings& settings) {
    std::filesystem::path path;
    if (settings.launcher_image) {
        path = *settings.launcher_image;
    } else {
        path = settings.data / "launcher" / "launcher.bin";
        std::error_code ec;
        // A missing default file only means that no launcher is offered; a path named in the
        // settings goes on to the read, where a missing file fails the start.
        if (!std::filesystem::is_regular_file(path, ec)) return std::optional<std::vector<std::uint8_t>>{};
    }
    auto image = platform::read_whole_file(path);
    if (!image) return fail("cannot read launcher image " + path.string() + ": ", image.error());
    return std::optional(std::move(*image));
}

// Drops expired sign-ins and forgotten failures every kPurgeInterval until told to stop.
class Purger {
public:
    Purger(storage::Storage& storage, std::chrono::seconds window) : storage_(storage), window_(window) {
        // Started in the constructor's body, when every member run() uses is initialised.
        thread_ = std::thread([this] { run(); });
    }
    ~Purger() {
        {
            // The flag changes under the mutex, so run() cannot test it, miss the notification and
            // then sleep a whole interval.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Waits for a purge in progress, since run() looks at the flag only between purges.
        thread_.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // Unlocked while the database works, so the destructor can set the flag meanwhile. The
            // first purge runs at once, not after an interval.
            lock.unlock();
            const auto now = std::chrono::system_clock::now();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
            // The two cut-offs differ in unit: with the clock at 1000000 s and a window of 900 s,
            // purge() gets 1000000 (seconds) and 999100000 (milliseconds).
            const auto before_ms = std::chrono::duration_cast<std::chrono::milliseconds>((now - window_).time_since_epoch()).count();
            // A failure is only logged; the next round tries again with fresh times.
            if (auto purged = storage_.purge(seconds, before_ms, storage::Clock::now() + std::chrono::seconds(30)); !purged) {
                log("purge of expired sign-ins failed: " + purged.error().message);
            }
            lock.lock();
            wake_.wait_for(lock, kPurgeInterval, [this] { return stopping_; });
        }
    }

    storage::Storage& storage_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// The control socket's callback returns this text; SIGHUP drops it and leaves only the log line.
std::string reload_builds(BuildSet& builds) {
    auto reloaded = builds.reload();
    if (!reloaded) {
        log("builds reload failed, the builds in service stay: " + reloaded.error());
        return "failed: " + reloaded.error();
    }
    log("builds reloaded: " + std::to_string(*reloaded) + " builds");
    return "reloaded " + std::to_string(*reloaded) + " builds";
}

}  // namespace

// Returns 2 when the build's protocol settings, the key, the launcher image or the database name
// cannot be used, 1 when the database, the import of users or a listener fails, and 0 after a
// requested stop.
int serve(const Settings& settings, const std::filesystem::path& run_database) {
    const auto& env = config::protocol_env();
    if (!env) {
        log("the build's protocol settings do not decode: " + env.error().message);
        return 2;
    }
    auto key = ServerKey::load_pem(settings.key);
    if (!key) {
        log(key.error());
        return 2;
    }
    auto launcher_image = load_launcher_image(settings);
    if (!launcher_image) {
        log(launcher_image.error().message);
        return 2;
    }
    auto named = named_database(settings);
    if (!named) {
        log(named.error().message);
        return 2;
    }
    // The outer Result has succeeded here; an empty optional inside it means that the settings
    // name no database. The run then uses run_database and removes it at the end.
    const bool run_only = !*named;
    const storage::DatabaseName database = *named ? **named : storage::DatabaseName{storage::SqliteFile{run_database}};
    auto storage = open_database(database, settings);
    if (!storage) {
        log("cannot open the database " + storage::describe(database) + ": " + storage.error().message);
        return 1;
    }
    std::shared_ptr<storage::Storage> shared_storage = std::move(*storage);
    // The development setup's players are the data folder's users file, brought in at each start.
    if (settings.development()) {
        const auto file = users_file(settings.data);
        std::error_code ec;
        // Without a users file the start goes on with the players already in the database.
        if (std::filesystem::exists(file, ec)) {
            auto imported = import_users(*shared_storage, file, storage::Clock::now() + std::chrono::seconds(60));
            if (!imported) {
                log(imported.error());
                return 1;
            }
        }
    }

    // io_timeout and exchange_deadline are not set here, so they keep the 15 s and 60 s of
    // ServerSetup.
    ServerSetup setup{
        .exchange =
            ExchangeSettings{
                .key = std::move(*key),
                .magic_value = env->handshake.magic_value,
                .handshake_mask = build_settings::kHandshakeMask,
                .launcher_image = std::move(*launcher_image),
                .password_iterations = settings.iterations(),
                .sign_in_limit = settings.sign_in_limit,
                .database_timeout = settings.database_timeout,
                .behaviour = settings.behaviour,
            },
        .storage = shared_storage,
        .data_dir = settings.data,
        .listen_address = settings.listen,
        .max_connections = settings.max_connections,
        .proxy_from = settings.proxy_from,
    };

    // SIGTERM, SIGINT and SIGHUP go to the signal thread below only: blocked before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // sigwait() needs these signals blocked: otherwise SIGTERM would take its default action and
    // end the process without a drain. Threads started from here on inherit the mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a connection the peer has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    auto server = LauncherServer::listen(std::move(setup), settings.port);
    if (!server) {
        log(server.error());
        return 1;
    }
    // The callbacks below hold this reference. The server is declared before the side port and the
    // control socket, so an early return destroys those two first.
    LauncherServer& running = **server;
    Purger purger(*shared_storage, settings.sign_in_limit.window);

    std::unique_ptr<SidePort> side_port;
    if (settings.health_port) {
        auto started = SidePort::start(settings.health_listen, *settings.health_port,
                                       {HttpRoute{"/alive", [&running] {
                                                      // Turns to 503 as soon as a drain begins, while the
                                                      // side port still answers, so a balancer can see the
                                                      // stop before the last exchanges end.
                                                      return running.accepting() ? HttpAnswer{200, "alive\n"} : HttpAnswer{503, "stopping\n"};
                                                  }}});
        if (!started) {
            log("HTTP side port: " + started.error().message);
            return 1;
        }
        side_port = std::move(*started);
    }
    std::unique_ptr<ControlSocket> control;
    if (settings.state) {
        std::error_code ec;
        // True only when the folder was created here, so an existing one keeps its permissions.
        if (std::filesystem::create_directories(*settings.state, ec)) {
            std::filesystem::permissions(*settings.state, std::filesystem::perms::owner_all, ec);
        }
        auto started = ControlSocket::start(control_socket_path(*settings.state), [&running] { return reload_builds(running.builds()); });
        if (!started) {
            log("control socket: " + started.error().message);
            return 1;
        }
        control = std::move(*started);
    }

    std::thread signal_thread([&] {
        for (;;) {
            int received = 0;
            if (sigwait(&signals, &received) != 0) continue;
            // A reload goes back to waiting; SIGTERM or SIGINT leads to the drain and ends this
            // thread. A further signal during the drain stays blocked and does not shorten the
            // grace.
            if (received == SIGHUP) {
                (void)reload_builds(running.builds());
                continue;
            }
            log("stopping: no new connections, " + std::to_string(settings.grace().count()) + " s for the running ones");
            const auto left = running.drain(settings.grace());
            if (left > 0) log("stopped with " + std::to_string(left) + " connections cut off");
            return;
        }
    });

    log("started: database " + storage::describe(database) + (run_only ? " (this run's own)" : "") + ", " +
        std::to_string(running.builds().current()->outputs.size()) + " builds from " + settings.data.string() +
        (side_port ? ", liveness on http://" + settings.health_listen + ":" + std::to_string(side_port->port()) + "/alive" : ""));
    // Printed after the listener is open, and with the server's own port, because the settings may
    // ask for port 0.
    std::cout << "listening on " << settings.listen << ":" << running.port() << std::endl;
    running.run();
    // run() returns once accepting ends, which can be before the running exchanges do; the join
    // waits for the drain. The thread also uses this function's locals by reference.
    signal_thread.join();
    control.reset();
    side_port.reset();
    log("stopped");
    if (run_only) {
        std::error_code ec;
        // SQLite keeps its write-ahead log and shared memory in files beside the database, so all
        // three names go; one that does not exist is no error.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(run_database.string() + suffix, ec);
    }
    return 0;
}

}  // namespace quill::server
