#pragma once
// The catalogue of builds offered to a signed-in player.

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "catalogue/records.hpp"
#include "stream/connection.hpp"

namespace quill::packet {

inline constexpr std::size_t kMaxCatalogueToken = 255;

// Outputs: access token, then the catalogue reply. Any failure fails the whole catalogue.
Result<std::vector<catalogue::Output>> fetch_outputs(const std::optional<stream::Stream>& stream, std::string_view access_token);

// The catalogue, or an empty one on any failure, whose text goes to `errors` as one line.
std::vector<catalogue::Output> get_outputs(const std::optional<stream::Stream>& stream, std::string_view access_token,
                                std::ostream& errors);

}  // namespace quill::packet
