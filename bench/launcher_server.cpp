// bench_launcher_server [postgresql://...]: the launcher server in-process against real launcher
// exchanges on loopback, on SQLite (a temporary file) and, when a URL is given, on PostgreSQL:
// - sign-ins per second with 2 launchers at once, at the production iteration count, against the
//   bound that the password hash and the RSA decryption alone set on this machine (both measured
//   here with the same libraries);
// - the median sign-in with 100,000 players stored against 100 (the players loaded in bulk with one
//   precomputed hash; 1,000 iterations, so that the lookup is what is measured);
// - catalogue and game-session requests per second against the liveness check's (no database).
// Prints one line per figure.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "accounts/players.hpp"
#include "accounts/secrets.hpp"
#include "crypto/rsa.hpp"
#include "packet/impl/auth.hpp"
#include "packet/impl/launcher.hpp"
#include "packet/impl/output.hpp"
#include "packet/impl/packet.hpp"
#include "quill_build_settings.hpp"
#include "service/default_paths.hpp"
#include "service/launcher_server.hpp"
#include "storage/postgres_connection.hpp"

using namespace quill;
using Clock = std::chrono::steady_clock;

namespace {

// Given to the server in its exchange settings and to the client stream as handshake_value, so
// both ends hold the same number.
constexpr std::int32_t kMagic = 0x0BADCAFE;
// Sets the number of threads in per_second and caps `parallel` in main, so the bound and the
// sign-in rate are taken under the same number of simultaneous callers.
constexpr int kLaunchers = 2;

[[noreturn]] void die(const std::string& why) {
    std::cerr << "bench_launcher_server: " << why << '\n';
    std::exit(1);
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A running server, the thread inside its run(), and the settings a client needs to reach it. The
// destructor calls stop() before the join because the join waits for run() to return; the server
// object is destroyed only after that, when the thread no longer uses it.
struct Server {
    std::unique_ptr<server::LauncherServer> server;
    std::thread thread;
    stream::Stream stream;
    ~Server() {
        server->stop();
        thread.join();
    }
};

// Loads the key, listens, then starts the thread, and returns once the stream is filled in.
// Callers pass the iteration count with which they also made the stored players.
std::unique_ptr<Server> start(std::shared_ptr<server::storage::Storage> storage, std::uint32_t iterations) {
    auto key = server::ServerKey::load_pem(server::default_key_path());
    if (!key) die(key.error());
    // Taken before the setup is built, because the key itself is moved into the setup just below
    // and the client stream still needs the public half.
    auto public_key = key->public_key();
    server::ServerSetup setup{
        .exchange = {.key = std::move(*key), .magic_value = kMagic, .handshake_mask = build_settings::kHandshakeMask,
                     .password_iterations = iterations},
        .storage = std::move(storage),
        .data_dir = server::default_data_dir(),
        .max_connections = 256,
    };
    // Port 0 has the system pick a free port, so runs do not collide; the number is read back
    // through port() for the client stream.
    auto listening = server::LauncherServer::listen(std::move(setup), 0);
    if (!listening) die(listening.error());
    auto running = std::make_unique<Server>();
    running->server = std::move(*listening);
    // The thread keeps a plain pointer to the Server. That holds after the return because the
    // object stays at its place on the heap and only the unique_ptr moves.
    running->thread = std::thread([s = running.get()] { s->server->run(); });
    running->stream = stream::Stream{.public_key = public_key, .host = "127.0.0.1", .port = running->server->port(),
                                     .timeout_ms = 60000, .handshake_value = kMagic, .handshake_mask = build_settings::kHandshakeMask,
                                     .config = {}};
    return running;
}

// `count` calls of `call` from kLaunchers threads; calls per second.
template <class Call>
double per_second(int count, Call call) {
    // The threads draw their calls from this one counter, so a faster thread takes more of them
    // instead of waiting for a fixed share.
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto started = Clock::now();
    std::vector<std::thread> launchers;
    for (int t = 0; t < kLaunchers; ++t) {
        launchers.emplace_back([&] {
            // The increment is atomic, so no number is handed out twice. With count 20, exactly 20
            // calls are made, although the counter ends at 22: each of the two threads needs one
            // failing test to leave the loop.
            while (next++ < count) {
                // A failure is only noted here. The program ends after the joins, from the calling
                // thread, when no worker is running any more.
                if (!call()) failed = true;
            }
        });
    }
    for (auto& launcher : launchers) launcher.join();
    if (failed) die("a request failed");
    // The time includes starting and joining the threads, a cost spread over `count` calls.
    return count / seconds_since(started);
}

// Hashes the password once and copies that player `count` times, which makes 100,000 players
// affordable. They share password and hash and differ in login and uuid.
std::vector<server::storage::Player> players(std::size_t count, std::uint32_t iterations) {
    auto one = server::new_player("bench", "bench-pass", true, iterations);
    if (!one) die(one.error());
    std::vector<server::storage::Player> all;
    all.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto player = *one;
        player.login = "player" + std::to_string(i);
        // The low 24 bits of i go into the first three uuid bytes, lowest first: i = 70000
        // (0x011170) gives 0x70, 0x11, 0x01. The uuids stay distinct up to 16,777,216 players.
        player.uuid[0] = static_cast<std::uint8_t>(i);
        player.uuid[1] = static_cast<std::uint8_t>(i >> 8);
        player.uuid[2] = static_cast<std::uint8_t>(i >> 16);
        all.push_back(std::move(player));
    }
    return all;
}

// `fresh` opens a storage under the given name. The loop in main uses a different name for each
// figure, so the players of one figure are not in the next one's storage.
struct Database {
    std::string label;
    std::function<std::shared_ptr<server::storage::Storage>(const std::string&)> fresh;
};

// Sign-ins run one after another on the calling thread, so this is the latency of a lone launcher.
// With an even number of runs the upper middle value is taken: of 200 sorted times, times[100].
double median_sign_in_ms(const stream::Stream& stream, const std::string& login, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto started = Clock::now();
        if (!packet::try_authorize(stream, login, "bench-pass")) die("sign-in failed");
        times.push_back(seconds_since(started) * 1000);
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The process id in the name keeps two runs at the same time out of each other's files.
    const auto folder = std::filesystem::temp_directory_path() / ("bench-launcher-server-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<Database> databases{{"sqlite", [&](const std::string& name) {
                                         auto opened = server::storage::Storage::open(server::storage::SqliteFile{folder / (name + ".sqlite")},
                                                                                      8, Clock::now() + std::chrono::seconds(60));
                                         if (!opened) die(opened.error().message);
                                         return std::shared_ptr<server::storage::Storage>(std::move(*opened));
                                     }}};
    if (argc > 1) {
        const std::string base = argv[1];  // postgresql://postgres@/postgres?host=...
        // `base` is captured by value because it is local to this block, while the function is
        // called later from the loop over the databases.
        databases.push_back({"postgresql", [base](const std::string& name) {
                                 // CREATE DATABASE has to be sent over a connection to a database
                                 // that already exists, so this one uses the URL as given.
                                 auto admin = server::storage::open_postgres({base, std::nullopt}, Clock::now() + std::chrono::seconds(30));
                                 if (!admin) die(admin.error().message);
                                 (void)(*admin)->run("CREATE DATABASE " + name, {}, Clock::now() + std::chrono::seconds(30));
                                 std::string url = base;
                                 // Swaps the database name and keeps the query part: for
                                 // "signins", "/postgres?" (10 characters) becomes "/signins?".
                                 // The URL must therefore name the database postgres and have a
                                 // query; otherwise find returns npos and replace throws
                                 // std::out_of_range.
                                 url.replace(url.find("/postgres?"), 10, "/" + name + "?");
                                 auto opened = server::storage::Storage::open(server::storage::PostgresUrl{url, std::nullopt}, 8,
                                                                              Clock::now() + std::chrono::seconds(60));
                                 if (!opened) die(opened.error().message);
                                 return std::shared_ptr<server::storage::Storage>(std::move(*opened));
                             }});
    }
    std::cout << std::fixed << std::setprecision(1);

    // The bound: what one sign-in's hash and RSA decryption cost a processor, on as many processors.
    const std::uint32_t iterations = server::kPasswordIterations;
    auto key = server::ServerKey::load_pem(server::default_key_path());
    if (!key) die(key.error());
    const std::string password = "bench-pass";
    // Encrypted once outside the timing, since in a sign-in the launcher does this step and the
    // bound counts the server's decryption and hash.
    auto sealed = crypto::rsa_encrypt_pkcs1(key->public_key(), std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
    if (!sealed) die(sealed.error().message);
    const auto stored = server::hash_new_password(password, iterations);
    // As many checks at once as launchers sign in at once, under the same load.
    const unsigned parallel = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kLaunchers);
    const double bound = per_second(10, [&] {
        auto plain = key->decrypt(*sealed);
        return plain && server::password_matches(*plain, *stored);
    });
    // Processor time for one sign-in: if two threads reach 8 checks a second together, each check
    // takes 2 / 8 = 0.25 s.
    const double per_sign_in = parallel / bound;
    std::cout << "bound: hash (" << iterations << " iterations) + RSA decryption " << per_sign_in * 1000 << " ms a sign-in; "
              << bound << " sign-ins/s on " << parallel << " threads\n";

    for (const auto& database : databases) {
        {
            // The server is declared after the storage, so at the closing brace it is stopped and
            // joined first. The next figure then starts without this server running.
            auto storage = database.fresh("signins");
            if (!storage->put_players(players(1, iterations), Clock::now() + std::chrono::seconds(60))) die("players");
            auto server = start(storage, iterations);
            const double rate = per_second(20, [&] { return packet::try_authorize(server->stream, "player0", "bench-pass").has_value(); });
            std::cout << database.label << ": " << rate << " sign-ins/s at " << iterations << " iterations, " << std::setprecision(2)
                      << rate / bound << "x the bound" << std::setprecision(1) << '\n';
        }
        // Filled by the pass with 100 players and used as the divisor in the pass with 100,000, so
        // the smaller count has to stay first in the list.
        double small_ms = 0;
        for (const std::size_t count : {std::size_t{100}, std::size_t{100000}}) {
            auto storage = database.fresh("players" + std::to_string(count));
            const auto load_start = Clock::now();
            // players() runs inside the timed span, so the load time printed covers making the
            // records as well as storing them.
            if (!storage->put_players(players(count, 1000), Clock::now() + std::chrono::minutes(10))) die("players");
            const double load_s = seconds_since(load_start);
            auto server = start(storage, 1000);
            // A login from the middle of the range, which exists for both counts: player50 and
            // player50000.
            const std::string login = "player" + std::to_string(count / 2);
            (void)median_sign_in_ms(server->stream, login, 10);  // warm
            const double ms = median_sign_in_ms(server->stream, login, 200);
            std::cout << database.label << ": sign-in with " << count << " players stored: " << std::setprecision(3) << ms << " ms (median of 200)";
            if (count == 100) small_ms = ms;
            if (count != 100) std::cout << ", " << ms / small_ms << "x the time with 100";
            std::cout << std::setprecision(1) << "; loaded in " << load_s << " s\n";
        }
        {
            auto storage = database.fresh("requests");
            if (!storage->put_players(players(1, 1000), Clock::now() + std::chrono::seconds(60))) die("players");
            auto server = start(storage, 1000);
            // Signs in once, untimed; its token serves the catalogue and session calls below, so
            // their rates hold no password hashing.
            auto profile = packet::try_authorize(server->stream, "player0", "bench-pass");
            if (!profile) die("sign-in failed");
            // The yardstick for the next two rates, which are printed as fractions of it: 500
            // catalogue requests against 1,000 liveness checks a second print as 0.50x.
            const double alive = per_second(4000, [&] { return packet::server_is_alive(server->stream).has_value(); });
            const double catalogue = per_second(2000, [&] { return packet::fetch_outputs(server->stream, profile->token).has_value(); });
            const double session = per_second(4000, [&] { return packet::create_game_session(server->stream, profile->token).has_value(); });
            std::cout << database.label << ": liveness " << alive << " requests/s (no database); catalogue " << catalogue << " ("
                      << std::setprecision(2) << catalogue / alive << "x); game session " << std::setprecision(1) << session << " ("
                      << std::setprecision(2) << session / alive << "x)" << std::setprecision(1) << '\n';
        }
    }
    // With an error code, remove_all reports a failed cleanup there instead of throwing after the
    // figures are printed.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
