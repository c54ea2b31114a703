#include "packet/impl/download.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "common/one_line.hpp"
#include "common/utf8_path.hpp"
#include "packet/impl/download_reply.hpp"
#include "packet/impl/packet.hpp"
#include "packet/impl/part_file.hpp"
#include "catalogue/local_path.hpp"
#include "platform/folder.hpp"
#include "rest/folder_chain.hpp"
#include "rest/verify_build.hpp"
#include "stream/codec.hpp"

namespace quill::packet {
namespace {

using Clock = std::chrono::steady_clock;

struct Download {
    const catalogue::Output& output;
    const config::Settings& settings;
    std::span<const catalogue::FileRequest> files;
    const StopFlag& stop;
    DownloadProgress& progress;
    std::ostream& errors;
    rest::FolderChain& game;  // the game folder and the folders below it, held open
    std::optional<Clock::time_point> paced_until{};  // the throttle's deadline for the last chunk
    stream::ExchangeDeadline* deadline = nullptr;    // restarted at each step that makes progress
    std::int32_t timeout_ms = 0;

    // A download is as long as its build; a server that trickles it is cut off per chunk. Only
    // bytes buy time: a chunk that brings none (header, empty array, again) does not.
    void progressed() const {
        if (deadline != nullptr) deadline->restart(stream::chunk_deadline(timeout_ms));
    }
};

// How far behind its schedule a throttled download may catch up: late wake-ups are made up for,
// but time lost to a slow server is not banked as a burst beyond this.
constexpr auto kMaxCatchUp = std::chrono::milliseconds(100);

Result<void> paused() { return fail(ErrorKind::Other, "paused"); }

// Lines carry the server's file names (and texts built from them): one line each, whatever they hold.
void note(std::ostream& errors, const std::string& line) { errors << ("Download: " + one_line(line) + "\n") << std::flush; }

// The catalogue's entry for each name, the first where a name is listed twice (as the check takes it).
std::unordered_map<std::string_view, const catalogue::FileMeta*> catalogue_entries(const catalogue::Output& output) {
    std::unordered_map<std::string_view, const catalogue::FileMeta*> entries(output.files.size() * 2);
    for (const catalogue::FileMeta& meta : output.files) entries.try_emplace(meta.download_path, &meta);
    return entries;
}

// What the file `inside` must be to be put in place: only the check's files must match the
// catalogue's digest; the player's own files under "client" take whatever the server sends.
Expected expected_of(const catalogue::FileRequest& request, const catalogue::FileMeta& meta, std::string_view inside,
                     const catalogue::VerifyComponents& parts) {
    return Expected{static_cast<std::uint64_t>(std::max<std::int64_t>(request.size, 0)), meta.md5, rest::is_verified(inside, parts)};
}

// The part file for `inside` in its folder below the game folder (made when missing), never behind a link.
Result<PartFile> part_file_for(rest::FolderChain& game, std::string_view inside) {
    const auto path = path_from_utf8(inside);
    auto folder = game.open(path.parent_path(), rest::FolderChain::Missing::Make);
    if (!folder) return std::unexpected(folder.error());
    if ((*folder)->kind_of(path.filename()) == platform::EntryKind::Link) {
        return fail(ErrorKind::Link, utf8_of(game.path_of(path)) + ": " + platform::link_refused().message);
    }
    return PartFile::create(**folder, path.filename());
}

Result<void> request_file(stream::ByteWriter& out, std::string_view name) {
    if (name.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return fail(ErrorKind::InvalidInput, "File name too long");
    }
    if (auto r = stream::write_byte(out, 0x01); !r) return r;
    if (auto r = stream::write_int32_be(out, static_cast<std::int32_t>(name.size())); !r) return r;
    if (name.empty()) return {};
    if (auto r = stream::write_varint(out, static_cast<std::uint32_t>(name.size())); !r) return r;
    return stream::write_all(out, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

// Stretches each chunk's transfer to its size divided by the limit, counted on from the previous
// chunk's deadline: a sleep always ends a little late, and over thousands of chunks those delays
// alone would keep the download well below its limit. A pause cuts the wait short.
void throttle(Download& d, std::size_t bytes, Clock::time_point started) {
    const auto due = chunk_due(bytes, d.settings.network.range_kb);
    if (due.count() <= 0) return;
    const auto from = d.paced_until ? std::max(*d.paced_until, started - kMaxCatchUp) : started;
    d.paced_until = from + std::chrono::duration_cast<Clock::duration>(due);
    const auto now = Clock::now();
    if (now < *d.paced_until) d.stop.wait_for(*d.paced_until - now);
}

// One file's chunks, into `part` when there is one (else read and dropped), counted in `received`.
// False when the stop flag ended the file before its closing header. A chunk that would take the
// file past its requested size fails the download before a byte of it is written: a server must
// not fill the disk through one file.
Result<bool> receive_chunks(Download& d, stream::ByteReader& in, const catalogue::FileRequest& request, std::optional<PartFile>& part,
                            std::uint64_t& received, bool& all_written) {
    while (!d.stop.is_set()) {
        const auto started = Clock::now();
        auto chunk = read_chunk(in);
        if (!chunk) return std::unexpected(chunk.error());
        if (!*chunk) return true;
        received += (*chunk)->size();
        if (received > static_cast<std::uint64_t>(std::max<std::int64_t>(request.size, 0))) {
            return fail(ErrorKind::InvalidData, "the server sent more than the " + std::to_string(request.size) +
                                                         " bytes of " + request.download_path);
        }
        if (part) {
            if (auto r = part->append(**chunk); !r) {
                note(d.errors, "file not written: " + request.download_path + ": " + r.error().message);
                part.reset();
                all_written = false;
            }
        }
        throttle(d, (*chunk)->size(), started);
        // The next chunk's time starts after the throttle's wait, and only bytes buy it.
        if (!(*chunk)->empty()) d.progressed();
        // What arrived, not the header: a fixed-length chunk's header carries other bits above its size.
        d.progress.add((*chunk)->size());
    }
    return false;
}

// The game folder, made when missing (a fresh installation); never a link.
Result<platform::Folder> open_game_folder(const std::filesystem::path& game_dir) {
    std::error_code ec;
    if (platform::entry_kind(game_dir) == platform::EntryKind::Missing) std::filesystem::create_directories(game_dir, ec);
    auto folder = platform::Folder::open(game_dir);
    if (!folder) return fail(folder.error().kind, utf8_of(game_dir) + ": " + folder.error().message);
    return folder;
}

Result<bool> run(Download& d, const std::optional<stream::Stream>& stream, std::string_view token) {
    auto connection = open_request(stream, RequestKind::Download);
    if (!connection) return std::unexpected(connection.error());
    auto& out = connection->writer;
    auto& in = connection->reader;
    d.deadline = connection->deadline.get();
    d.timeout_ms = stream->timeout_ms;
    if (auto r = stream::write_string(out, d.output.id, kMaxDownloadField); !r) return std::unexpected(r.error());
    if (auto r = stream::write_string(out, token, kMaxDownloadField); !r) return std::unexpected(r.error());
    if (auto r = expect_status(in, ErrorKind::Other, "the server does not serve this build"); !r) {
        return std::unexpected(r.error());
    }

    // Two names but for case are one file on Windows: neither is written (one catalogue serves both systems).
    std::vector<std::string_view> names;
    for (const catalogue::FileMeta& meta : d.output.files) names.push_back(meta.download_path);
    const auto clashing = catalogue::names_differing_only_in_case(names);
    const auto catalogue = catalogue_entries(d.output);
    bool all_written = true;
    for (const catalogue::FileRequest& request : d.files) {
        if (d.stop.is_set()) return std::unexpected(paused().error());
        // Names come from the server by way of the interface: one that would lead outside the game
        // folder, that another differs from only in case, or that the catalogue does not list (so
        // nothing could check it), is still requested, so the exchange stays in step, but nothing
        // it brings is written.
        const auto inside = catalogue::path_inside_build(d.output.id, request.download_path);
        const auto listed = catalogue.find(request.download_path);
        std::optional<Expected> expected;
        if (!inside) {
            note(d.errors, "refused a file outside the game folder: " + request.download_path);
            all_written = false;
        } else if (clashing.contains(request.download_path)) {
            note(d.errors, "refused a name another differs from only in case: " + request.download_path);
            all_written = false;
        } else if (listed == catalogue.end()) {
            note(d.errors, "refused a file the build's catalogue does not list: " + request.download_path);
            all_written = false;
        } else {
            expected = expected_of(request, *listed->second, *inside, d.output.verify_components);
        }
        d.progressed();
        if (auto r = request_file(out, request.download_path); !r) return std::unexpected(r.error());
        auto answer = read_file_answer(in);
        if (!answer) return std::unexpected(answer.error());
        if (*answer == FileAnswer::Skipped) {
            // Not received is not downloaded: answering true would send the caller round the same
            // check and download again for as long as this server keeps skipping the file.
            note(d.errors, "the server did not send " + request.download_path);
            all_written = false;
            continue;
        }

        std::optional<PartFile> part;
        if (expected) {
            auto created = part_file_for(d.game, *inside);
            if (created) {
                part.emplace(std::move(*created));
            } else {
                note(d.errors, "file not written: " + request.download_path + ": " + created.error().message);
                all_written = false;
            }
        }
        std::uint64_t received = 0;
        if (*answer == FileAnswer::Contents) {
            auto complete = receive_chunks(d, in, request, part, received, all_written);
            if (!complete) return std::unexpected(complete.error());
            if (!*complete) return std::unexpected(paused().error());
        }
        if (received != static_cast<std::uint64_t>(std::max<std::int64_t>(request.size, 0))) {
            // A short file never takes the place of the one there: its part file goes.
            note(d.errors, "received " + std::to_string(received) + " of the " + std::to_string(request.size) + " bytes of " +
                               request.download_path);
            all_written = false;
            continue;
        }
        if (part) {
            // A file that cannot be written, or is not the catalogue's, is not a success, but the others still come.
            auto placed = part->commit(*expected);
            if (!placed) {
                note(d.errors, "file not written: " + request.download_path + ": " + placed.error().message);
                all_written = false;
            } else if (*placed == Placed::OtherDigest) {
                note(d.errors, "placed although its MD5 differs from the catalogue's: " + request.download_path);
            }
        }
    }
    return all_written;
}

}  // namespace

std::chrono::duration<double> chunk_due(std::size_t bytes, std::int32_t range_kb) {
    if (range_kb <= 0) return std::chrono::duration<double>(0);
    return std::chrono::duration<double>(static_cast<double>(bytes) / (static_cast<double>(range_kb) * 1024.0));
}

bool client_update(const std::optional<stream::Stream>& stream, const catalogue::Output& output, const config::Settings& settings,
                   std::string_view token, std::span<const catalogue::FileRequest> files, PauseRegistry& pauses,
                   const ProgressSink& sink, std::ostream& errors) {
    if (files.empty()) return true;
    // Sizes come from the page: a sum past 64 bits stays at the top instead of wrapping round.
    std::uint64_t requested_total = 0;
    for (const auto& file : files) {
        const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(file.size, 0));
        requested_total = size > std::numeric_limits<std::uint64_t>::max() - requested_total ? std::numeric_limits<std::uint64_t>::max()
                                                                                             : requested_total + size;
    }
    // What a download that was killed left behind goes before this one begins.
    const auto game_dir = path_from_utf8(settings.game_dir);
    remove_stale_part_files(game_dir);

    // Registered and reporting before the connection opens, so that a pause during the connect is
    // honoured and every path, a refused connection included, ends with the last event.
    const auto stop = pauses.start(output.id);
    auto progress = std::make_shared<DownloadProgress>();
    ProgressReporter reporter(progress, requested_total, sink);
    auto game = open_game_folder(game_dir);
    if (!game) {
        reporter.finish();
        note(errors, "nothing written: " + game.error().message);
        return false;
    }
    rest::FolderChain folders(*game, game_dir);
    Download d{output, settings, files, *stop, *progress, errors, folders};
    auto result = run(d, stream, token);
    reporter.finish();
    if (!result) {
        note(errors, "ended early: " + result.error().message);
        return false;
    }
    return *result;
}

}  // namespace quill::packet
