/*
 * Turns the catalogue reply into records: read_catalogue takes the count, then for each build the
 * header and the document's bytes, which parse_output decodes. The builds draw on one byte budget,
 * and the first error drops those already decoded.
 */
#include "packet/impl/output_reply.hpp"

#include <string>
#include <string_view>

#include "stream/codec.hpp"

namespace quill::packet {

Result<catalogue::Output> parse_output(std::span<const std::uint8_t> document) {
    // A view of the caller's bytes, not a copy, so it holds only while the document lives.
    const std::string_view text(reinterpret_cast<const char*>(document.data()), document.size());
    auto json = parse_json_strict(text);
    if (!json) return std::unexpected(json.error());
    auto output = decode_json<catalogue::Output>(*json);
    if (!output) return fail(output.error());
    return std::move(*output);
}

Result<std::vector<catalogue::Output>> read_catalogue(stream::ByteReader& in) {
    auto count = stream::read_int32(in);
    if (!count) return std::unexpected(count.error());
    // A negative count passes this check and then runs the loop zero times.
    if (*count > kMaxCatalogueItems) {
        return fail(ErrorKind::InvalidData, "The catalogue announces " + std::to_string(*count) + " builds, more than " +
                                                     std::to_string(kMaxCatalogueItems));
    }
    std::vector<catalogue::Output> outputs;
    std::size_t budget = kMaxCatalogueBytes;
    // No reserve from the count: a peer may announce far more items than it sends.
    for (std::int32_t i = 0; i < *count; ++i) {
        auto header = stream::read_int64(in);
        if (!header) return std::unexpected(header.error());
        const auto size_hint = static_cast<std::int32_t>(static_cast<std::uint32_t>(*header));
        // What the builds before it left of the answer's bytes bounds each document.
        auto document = stream::read_bytes(in, size_hint, budget);
        if (!document) return std::unexpected(document.error());
        // The budget spans the whole answer: after a first document of 1 MiB, 63 MiB are left for
        // the rest.
        budget -= document->size();
        auto output = parse_output(*document);
        // The index counts from 0, so the first document's error reads "build 0: ..."; the error's
        // kind is kept.
        if (!output) return fail(output.error().kind, "build " + std::to_string(i) + ": " + output.error().message);
        outputs.push_back(std::move(*output));
    }
    return outputs;
}

}  // namespace quill::packet
