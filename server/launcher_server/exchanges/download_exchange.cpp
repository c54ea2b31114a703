// Download (6): the files of one build, each named by its catalogue name, in chunks.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bounded_read.hpp"
#include "handlers.hpp"
#include "stream/codec.hpp"

namespace quill::server {
namespace {

constexpr std::size_t kMaxField = 255;
// A catalogue name is "../output/" + id + "/" + a path inside the build; far shorter than this.
constexpr std::int32_t kMaxFileName = 4096;

// What a misbehaving server does in place of the rest of a file, for tests.
Result<void> misbehave(Exchange& exchange, Fault fault) {
    switch (fault) {
        default: return {};
        case Fault::Stall: {
            // Sends nothing more and waits for the client to give up (or for our own time-out).
            auto ignored = stream::read_byte(exchange.in);
            (void)ignored;
            return fail(ErrorKind::Other, "stalled on purpose");
        }
        case Fault::CloseMidFile: return fail(ErrorKind::Other, "closed mid-file on purpose");
        case Fault::NegativeChunk:
            if (auto r = stream::write_int64_be(exchange.out, -1); !r) return r;
            return fail(ErrorKind::Other, "announced a negative chunk on purpose");
        case Fault::HugeChunk: {
            // A fixed-length chunk of 1 GiB, of which nothing follows.
            const auto header = static_cast<std::int64_t>((std::uint64_t{1} << 32) | (0u - (1u << 30)));
            if (auto r = stream::write_int64_be(exchange.out, header); !r) return r;
            return fail(ErrorKind::Other, "announced a huge chunk on purpose");
        }
    }
    return {};
}

// Chunks of filler, kOverrunBytes in all, after a file's last chunk from `index` on.
Result<void> overrun(Exchange& exchange, std::size_t index, std::size_t chunk_size) {
    const std::vector<std::uint8_t> filler(chunk_size, 0x5A);
    for (std::size_t sent = 0; sent < kOverrunBytes; sent += filler.size(), ++index) {
        const auto size = std::min(filler.size(), kOverrunBytes - sent);
        if (auto r = write_chunk(exchange.out, index, std::span(filler).first(size)); !r) return r;
    }
    return {};
}

// A file's contents, read through the build folder the catalogue was made from, a chunk at a time
// so that no file is held whole. The one place files go out (a later `sendfile` belongs here).
Result<void> send_file(Exchange& exchange, const BuildFolder& folder, const catalogue::FileMeta& meta, std::string_view inside,
                       bool& faulted) {
    auto file = folder.open_file(inside);
    struct stat info {};
    // Gone, unreadable or changed in place since it was digested: skipped like a name that is not
    // served, rather than sent as a mix of two versions.
    if (!file || ::fstat(file->get(), &info) != 0 || info.st_size != meta.size) return stream::write_bool(exchange.out, false);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (auto r = stream::write_bool(exchange.out, true); !r) return r;
    if (size == 0) return stream::write_bool(exchange.out, false);
    if (auto r = stream::write_bool(exchange.out, true); !r) return r;
    if (auto r = stream::write_int64_be(exchange.out, static_cast<std::int64_t>(size)); !r) return r;

    const auto& behaviour = exchange.settings.behaviour;
    const bool breaks_off = behaviour.fault == Fault::Stall || behaviour.fault == Fault::CloseMidFile ||
                            behaviour.fault == Fault::NegativeChunk || behaviour.fault == Fault::HugeChunk;
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(1, behaviour.chunk_size));
    std::size_t index = 0;
    std::uint64_t sent = 0;
    for (;; ++index) {
        // A whole chunk, unless the file ends first.
        std::size_t got = 0;
        while (got < buffer.size() && sent + got < size) {
            const auto n = ::read(file->get(), buffer.data() + got, std::min<std::uint64_t>(buffer.size() - got, size - sent - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(ErrorKind::Os, "cannot read " + std::string(inside) + ": " + std::strerror(errno));
            if (n == 0) return fail(ErrorKind::Other, std::string(inside) + " became shorter while it was sent");
            got += static_cast<std::size_t>(n);
        }
        if (got == 0) break;
        sent += got;
        if (auto r = write_chunk(exchange.out, index, std::span(buffer).first(got)); !r) return r;
        if (!faulted && breaks_off) {
            faulted = true;
            return misbehave(exchange, behaviour.fault);
        }
        if (got < buffer.size()) {
            ++index;
            break;
        }
    }
    if (behaviour.fault == Fault::OverrunFile) {
        if (auto r = overrun(exchange, index, buffer.size()); !r) return r;
    }
    return stream::write_int64_be(exchange.out, 0);
}

}  // namespace

// A build's files for a signed-in player. Only names of that build's catalogue files are served,
// from that build's folder; anything else is skipped, so no request reads outside the folder.
Result<void> serve_download(Exchange& exchange) {
    auto id = read_bounded_text(exchange.in, kMaxField, "build id");
    if (!id) return std::unexpected(id.error());
    auto token = read_bounded_text(exchange.in, kMaxField, "access token");
    if (!token) return std::unexpected(token.error());
    const auto& outputs = exchange.catalogue.outputs;
    const auto build = std::ranges::find(outputs, *id, &catalogue::Output::id);
    if (build == outputs.end()) return stream::write_bool(exchange.out, false);
    auto login = signed_in_login(exchange, *token);
    if (!login) return fail("cannot check an access token: ", login.error());
    if (!*login) return stream::write_bool(exchange.out, false);
    const BuildFolder& folder = exchange.catalogue.folders[static_cast<std::size_t>(build - outputs.begin())];
    if (auto r = stream::write_bool(exchange.out, true); !r) return r;

    const std::string prefix = "../output/" + *id + "/";
    bool faulted = false;
    bool skipped = false;
    while (true) {
        // The client ends the list by closing the connection.
        auto more = stream::read_byte(exchange.in);
        if (!more && more.error().kind == ErrorKind::UnexpectedEof) return {};
        if (!more) return std::unexpected(more.error());
        if (*more != 0x01) return fail(ErrorKind::InvalidData, "expected a file request");
        auto length = stream::read_int32(exchange.in);
        if (!length) return std::unexpected(length.error());
        if (*length < 0 || *length > kMaxFileName) return fail(ErrorKind::InvalidData, "file name length out of range");
        std::string name;
        if (*length > 0) {
            auto bytes = read_bounded_bytes(exchange.in, static_cast<std::size_t>(*length), "file name");
            if (!bytes) return std::unexpected(bytes.error());
            if (bytes->size() != static_cast<std::size_t>(*length)) return fail(ErrorKind::InvalidData, "file name length differs");
            name.assign(bytes->begin(), bytes->end());
        }
        const auto file = std::ranges::find(build->files, name, &catalogue::FileMeta::download_path);
        if (file == build->files.end() || !name.starts_with(prefix)) {
            if (auto r = stream::write_bool(exchange.out, false); !r) return r;
            continue;
        }
        if (exchange.settings.behaviour.fault == Fault::SkipFile && !std::exchange(skipped, true)) {
            if (auto r = stream::write_bool(exchange.out, false); !r) return r;
            continue;
        }
        // The catalogue's own listing made this name, each element a plain name inside the folder.
        if (auto r = send_file(exchange, folder, *file, std::string_view(name).substr(prefix.size()), faulted); !r) return r;
    }
}

}  // namespace quill::server
