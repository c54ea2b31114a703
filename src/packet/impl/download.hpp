#pragma once
// Download (6): the files of a build that the request list names, written below the build's game
// folder, with a speed limit, a pause and progress events.

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "config/records.hpp"
#include "packet/impl/download_progress.hpp"
#include "catalogue/records.hpp"
#include "packet/impl/pause_registry.hpp"
#include "catalogue/file_request.hpp"
#include "stream/connection.hpp"

namespace quill::packet {

inline constexpr std::size_t kMaxDownloadField = 255;  // the build id and the token

// How long a chunk of `bytes` must take at the limit `range_kb` (KiB/s). Zero, and any negative
// limit (which has no meaning as a speed), set no limit.
std::chrono::duration<double> chunk_due(std::size_t bytes, std::int32_t range_kb);

// True when every requested file was received and written. An empty list answers true without a
// connection. Otherwise the download registers a fresh stop flag under the build's id in
// `pauses` and reports to `sink` once a second, ending with an event of progress 100 on every path
// before it answers. Why a download ended early, or which files could not be written, goes to
// `errors`, one line each. A file whose local path would lie outside `settings.game_dir` is never
// written, a file that cannot be written does not stop the others, and either answers false.
bool client_update(const std::optional<stream::Stream>& stream, const catalogue::Output& output, const config::Settings& settings,
                   std::string_view token, std::span<const catalogue::FileRequest> files, PauseRegistry& pauses,
                   const ProgressSink& sink, std::ostream& errors);

}  // namespace quill::packet
