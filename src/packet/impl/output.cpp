/*
 * Requests the catalogue over a connection opened for it: the token goes out, then read_catalogue
 * decodes the answer. get_outputs wraps fetch_outputs and turns its error into text and an empty
 * list, so the result alone does not tell a failure from an empty catalogue.
 */
#include "packet/impl/output.hpp"

#include <string>

#include "packet/impl/output_reply.hpp"
#include "packet/impl/packet.hpp"
#include "stream/codec.hpp"

namespace quill::packet {

Result<std::vector<catalogue::Output>> fetch_outputs(const std::optional<stream::Stream>& stream, std::string_view access_token) {
    auto connection = open_request(stream, RequestKind::Outputs);
    if (!connection) return std::unexpected(connection.error());
    if (auto r = stream::write_string(connection->writer, access_token, kMaxCatalogueToken); !r) {
        return std::unexpected(r.error());
    }
    return read_catalogue(connection->reader);
}

std::vector<catalogue::Output> get_outputs(const std::optional<stream::Stream>& stream, std::string_view access_token,
                                std::ostream& errors) {
    auto outputs = fetch_outputs(stream, access_token);
    if (!outputs) {
        // Joined into one string first, so the line goes to the stream in a single insertion.
        errors << ("Catalogue not loaded: " + outputs.error().message + "\n") << std::flush;
        return {};
    }
    return std::move(*outputs);
}

}  // namespace quill::packet
