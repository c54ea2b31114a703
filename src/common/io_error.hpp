#pragma once
// The error value of every I/O path (sockets, the wire codec, the connection): a category and the
// message text that a command finally reports.

#include <expected>
#include <string>
#include <string_view>

namespace quill {

enum class IoErrorKind {
    InvalidData,    // a value on the wire breaks the codec's rules
    InvalidInput,   // a value we were asked to use is unusable (a 0 time-out, a bad port)
    UnexpectedEof,  // the peer closed before a read was satisfied
    WriteZero,      // a send accepted no bytes
    NotConnected,   // refused by the server, or no connection context
    Other,          // an exchange-level "no" from the server
    Os,             // the operating system reported an error
};

struct IoError {
    IoErrorKind kind = IoErrorKind::Other;
    std::string message;
};

template <class T>
using IoResult = std::expected<T, IoError>;

inline std::unexpected<IoError> io_fail(IoErrorKind kind, std::string message) {
    return std::unexpected(IoError{kind, std::move(message)});
}

}  // namespace quill
