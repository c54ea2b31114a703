#pragma once
// What the server keeps about players and their sign-ins: plain values, the same whichever
// database holds them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quill::server::storage {

// A salted PBKDF2-HMAC-SHA256 hash and the parameters it was made with.
struct PasswordHash {
    std::uint32_t iterations = 0;
    std::vector<std::uint8_t> salt;  // 16 random bytes
    std::vector<std::uint8_t> hash;  // 32 bytes
};

struct Player {
    std::string login;  // matched exactly, case included
    std::array<std::uint8_t, 16> uuid{};
    bool lib_access = false;
    PasswordHash password;
};

// One sign-in: the digests of its two tokens (never the tokens), whose they are and until when
// each works. Times are seconds since the epoch, so that every instance reads them alike.
struct SignIn {
    std::string access_digest;
    std::string refresh_digest;
    std::string login;
    std::int64_t issued_at = 0;
    std::int64_t access_expires_at = 0;
    std::int64_t refresh_expires_at = 0;
};

// A sign-in attempt counted against its address and login while it runs.
struct Attempt {
    bool refused = false;           // the address has used up its tries: nothing was counted
    std::string id;                 // the attempt's row, counted as a failure unless it succeeds
    std::int64_t login_failures = 0;  // recent failures (and running attempts) of the login, from any address
};

}  // namespace quill::server::storage
