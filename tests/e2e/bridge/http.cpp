/*
 * Reads one request from a socket and writes one response to it. read_request gathers bytes until
 * the blank line, has parse_head fill in the request, asks body_length how much must follow and
 * then reads that much. The first step that fails ends the read with a RequestProblem, whose
 * status is 0 when the connection broke or closed early. write_response sends the head and then
 * the body through send_all, which deals with partial sends.
 */
#include "http.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <span>

namespace quill::e2e {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

std::unexpected<RequestProblem> problem(int status, std::string text) {
    return std::unexpected(RequestProblem{status, std::move(text)});
}

std::string lower(std::string_view text) {
    std::string out(text);
    // Changes only ASCII letters, whatever the locale; the unsigned parameter keeps bytes above
    // 127 from turning negative.
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Appends what one receive call brings; false when the peer closed.
std::expected<bool, RequestProblem> receive_more(platform::Socket& socket, std::string& into) {
    std::array<std::uint8_t, 16 * 1024> chunk{};
    auto got = socket.receive(chunk);
    if (!got) return problem(0, got.error().message);
    // Zero bytes without an error means an orderly close. The callers decide what it means, since
    // it depends on how much they still expect.
    if (*got == 0) return false;
    into.append(reinterpret_cast<const char*>(chunk.data()), *got);
    return true;
}

// Expects the head without its closing blank line, so the last header line has no line break after
// it.
std::expected<void, RequestProblem> parse_head(std::string_view head, HttpRequest& request) {
    const auto line_end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, line_end);
    const auto first_space = request_line.find(' ');
    // The method ends at the first space and the version starts after the last one. With a single
    // space both searches find the same position, and the line is refused for lacking a part.
    const auto last_space = request_line.rfind(' ');
    if (first_space == std::string_view::npos || last_space == first_space) return problem(400, "malformed request line");
    const std::string_view version = request_line.substr(last_space + 1);
    if (!version.starts_with("HTTP/1.")) return problem(505, "only HTTP/1.x is served");
    request.method = std::string(request_line.substr(0, first_space));
    const std::string_view target = request_line.substr(first_space + 1, last_space - first_space - 1);
    if (!target.starts_with('/')) return problem(400, "the request target must be a path");
    // Without a query or fragment the search gives npos, and substr then keeps the whole target.
    request.path = std::string(target.substr(0, target.find_first_of("?#")));

    std::string_view rest = line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        const auto colon = line.find(':');
        // A colon at position 0 would mean an empty header name.
        if (colon == std::string_view::npos || colon == 0) return problem(400, "malformed header line");
        request.headers.emplace_back(lower(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }
    return {};
}

std::expected<std::size_t, RequestProblem> body_length(const HttpRequest& request, const RequestLimits& limits) {
    // Such a body marks its own end, for example by chunks, which the reading loop cannot follow.
    if (request.header("transfer-encoding") != nullptr) return problem(501, "only bodies with a Content-Length are accepted");
    const std::string* text = request.header("content-length");
    if (text == nullptr) return 0;
    std::size_t length = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), length);
    // The number has to fill the whole value: "12abc" stops at the a and is refused, as are an
    // empty value, a minus sign and a number too large for size_t.
    if (ec != std::errc{} || end != text->data() + text->size()) return problem(400, "malformed Content-Length");
    // Refused on the announced length, before the loop in read_request starts collecting the body.
    if (length > limits.max_body) return problem(413, "the body is larger than " + std::to_string(limits.max_body) + " bytes");
    return length;
}

std::string_view reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 413: return "Content Too Large";
        case 431: return "Request Header Fields Too Large";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        default: return "Status";
    }
}

Result<void> send_all(platform::Socket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        auto sent = socket.send(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (!sent) return std::unexpected(sent.error());
        // Without this, a send that takes nothing would repeat forever.
        if (*sent == 0) return fail(ErrorKind::WriteZero, "the connection accepted no bytes");
        bytes.remove_prefix(*sent);
    }
    return {};
}

}  // namespace

const std::string* HttpRequest::header(std::string_view name) const {
    // Names are compared exactly. parse_head stored them in lower case, so a name with a capital
    // letter finds nothing.
    const auto found = std::ranges::find(headers, name, &std::pair<std::string, std::string>::first);
    return found == headers.end() ? nullptr : &found->second;
}

std::expected<HttpRequest, RequestProblem> read_request(platform::Socket& socket, const RequestLimits& limits) {
    std::string buffer;
    std::size_t head_end = std::string::npos;
    while ((head_end = buffer.find(kHeadEnd)) == std::string::npos) {
        // Stops a peer that never sends the blank line from growing the buffer without end.
        if (buffer.size() > limits.max_head) return problem(431, "the request head is too large");
        auto more = receive_more(socket, buffer);
        if (!more) return std::unexpected(more.error());
        if (!*more) return problem(0, "the peer closed before the request head ended");
    }
    // The check in the loop runs before each receive, so one chunk can bring the end of a head
    // that is too long: 16000 bytes pass the 16384 limit, and the next chunk may put the blank
    // line at 20000.
    if (head_end > limits.max_head) return problem(431, "the request head is too large");

    HttpRequest request;
    if (auto parsed = parse_head(std::string_view(buffer).substr(0, head_end), request); !parsed) {
        return std::unexpected(parsed.error());
    }
    auto length = body_length(request, limits);
    if (!length) return std::unexpected(length.error());

    // The receive that completed the head may have brought the start of the body too.
    request.body = buffer.substr(head_end + kHeadEnd.size());
    while (request.body.size() < *length) {
        auto more = receive_more(socket, request.body);
        if (!more) return std::unexpected(more.error());
        if (!*more) return problem(0, "the peer closed before the body ended");
    }
    // Drops what came after the announced length. With no Content-Length that is everything after
    // the head.
    request.body.resize(*length);
    return request;
}

Result<void> write_response(platform::Socket& socket, const HttpResponse& response, bool with_body) {
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(reason(response.status)) + "\r\n";
    head += "Content-Type: " + response.content_type + "\r\n";
    // Counts the body even when with_body is false, because a HEAD answer carries the headers a
    // GET would get.
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    if (auto sent = send_all(socket, head); !sent) return sent;
    if (!with_body) return {};
    return send_all(socket, response.body);
}

HttpResponse json_response(int status, std::string body) { return HttpResponse{status, "application/json", std::move(body)}; }

}  // namespace quill::e2e
