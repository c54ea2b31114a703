#pragma once
// Just enough HTTP/1.1 for the e2e bridge: one request per connection (Connection: close), bodies
// by Content-Length only, bounded sizes.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "platform/socket.hpp"

namespace quill::e2e {

struct HttpRequest {
    std::string method;
    std::string path;  // the target without its query
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;

    // The first header of that (lower-case) name, or nullptr.
    const std::string* header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
};

// Why a request could not be read: the status to answer with, or 0 when the connection itself
// failed and nothing can be answered.
struct RequestProblem {
    int status = 0;
    std::string text;
};

struct RequestLimits {
    std::size_t max_head = 16 * 1024;
    std::size_t max_body = 64 * 1024 * 1024;  // a launcher image sent back as a JSON list is large
};

std::expected<HttpRequest, RequestProblem> read_request(platform::Socket& socket, const RequestLimits& limits = {});

// Writes the whole response; `with_body` false answers a HEAD request.
Result<void> write_response(platform::Socket& socket, const HttpResponse& response, bool with_body = true);

HttpResponse json_response(int status, std::string body);

}  // namespace quill::e2e
