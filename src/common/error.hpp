#pragma once
// The one error value of the launcher, from the platform layer up to the command boundary: a
// category (for code that must tell failures apart) and the message text that a command finally
// reports. docs/errors.md says when to use it and when a plain bool or optional is enough.

#include <expected>
#include <string>
#include <string_view>

namespace quill {

enum class ErrorKind {
    InvalidData,    // a value on the wire breaks the codec's rules
    InvalidInput,   // a value we were asked to use is unusable (a 0 time-out, a bad port)
    UnexpectedEof,  // the peer closed before a read was satisfied
    WriteZero,      // a send accepted no bytes
    NotConnected,   // refused by the server, or no connection context
    Other,          // an exchange-level "no" from the server
    Os,             // the operating system reported an error
};

struct Error {
    ErrorKind kind = ErrorKind::Other;
    std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
    return std::unexpected(Error{kind, std::move(message)});
}

}  // namespace quill
