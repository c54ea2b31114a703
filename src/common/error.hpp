#pragma once
// The one error value of the launcher, from the platform layer up to the command boundary: a
// category (for code that must tell failures apart) and the message text that a command finally
// reports. docs/errors.md says when to use it and when a plain bool or optional is enough.

#include <expected>
#include <string>
#include <string_view>

namespace quill {

enum class ErrorKind {
    InvalidData,    // data from outside (the wire, a file, a sealed value) breaks its rules or fails its check
    InvalidInput,   // a value we were asked to use is unusable (a 0 time-out, a bad port, a command argument)
    UnexpectedEof,  // the peer closed before a read was satisfied
    WriteZero,      // a send accepted no bytes
    NotConnected,   // refused by the server, or no connection context
    Other,          // an exchange-level "no" from the server
    Os,             // the operating system reported an error
    Library,        // a library (the crypto provider) failed a call that does not fail on good input
    Unavailable,    // something this build or this run lacks (a sealed setting, a set-up step not done)
    Link,           // a link stood where a file or folder was looked for: left in place, never followed
};

struct Error {
    ErrorKind kind = ErrorKind::Other;
    std::string message;

    bool operator==(const Error&) const = default;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
    return std::unexpected(Error{kind, std::move(message)});
}

// The same failure, its message led by what was being done ("fail decrypt " + "Error").
inline std::unexpected<Error> fail(std::string_view context, const Error& error) {
    return fail(error.kind, std::string(context) + error.message);
}

}  // namespace quill
