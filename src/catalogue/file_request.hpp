#pragma once
// The file request list: which files of a build to fetch. The check answers it and the download
// takes it back from the interface, as a JSON array of [download_path, size] pairs.

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/json.hpp"
#include "common/json_decode.hpp"

namespace quill::catalogue {

struct FileRequest {
    std::string download_path;  // the catalogue's name of the file, as it is requested
    std::int64_t size = 0;      // bytes, never negative
    bool operator==(const FileRequest&) const = default;
};

inline Json to_json(const FileRequest& v) { return Json::array({v.download_path, v.size}); }

inline Json to_json(const std::vector<FileRequest>& v) {
    Json out = Json::array();
    for (const FileRequest& request : v) out.push_back(to_json(request));
    return out;
}

}  // namespace quill::catalogue

namespace quill {

// Exactly a two-element array: a string and a whole number from 0 up.
template <>
struct JsonDecoder<catalogue::FileRequest> {
    static Decoded<catalogue::FileRequest> decode(const Json& v) {
        if (!v.is_array() || v.size() != 2) {
            return decode_fail("expected a [download_path, size] pair, found " + describe_value(v));
        }
        auto path = decode_json<std::string>(v[0]);
        if (!path) return std::unexpected(path.error().within("0"));
        auto size = IntegerDecoder<std::int64_t>::decode(v[1], "a size from 0 up");
        if (size && *size < 0) size = decode_fail("expected a size from 0 up, found " + describe_value(v[1]));
        if (!size) return std::unexpected(size.error().within("1"));
        return catalogue::FileRequest{std::move(*path), *size};
    }
};

}  // namespace quill
