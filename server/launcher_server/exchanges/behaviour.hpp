#pragma once
// How the server misbehaves on purpose, for tests (`--misbehave`).

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quill::server {

enum class Fault {
    None,
    // Download, once per connection, right after the first chunk of the first file with contents:
    Stall,          // sends nothing more and waits for the client to close
    CloseMidFile,   // closes the connection
    NegativeChunk,  // announces a chunk of -1 bytes
    HugeChunk,      // announces a fixed-length chunk of 1 GiB and sends none of it
    // Download:
    SkipFile,     // the first name of each download that would be served is skipped (first boolean false)
    OverrunFile,  // every file with contents is followed by kOverrunBytes more than it holds
    // Catalogue:
    CatalogueBomb,  // one item: the first build's document with kBombMembers more distinct members
    EndlessItems,   // announces 2^31 - 1 items and sends copies of the builds until the client closes
    // Every request kind:
    Trickle,  // every byte after the handshake's goes out alone, `trickle_interval` after the one before
};

inline constexpr std::size_t kOverrunBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kBombMembers = 200000;

// "stall", "close-mid-file", "negative-chunk", "huge-chunk", "skip-file", "overrun-file",
// "catalogue-bomb", "endless-items", "trickle"; nothing for another name.
std::optional<Fault> fault_named(std::string_view name);

struct Behaviour {
    std::size_t chunk_size = 64 * 1024;
    Fault fault = Fault::None;
    std::chrono::milliseconds trickle_interval{1000};
};

}  // namespace quill::server
