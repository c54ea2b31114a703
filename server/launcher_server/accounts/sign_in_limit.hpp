#pragma once
// The limits on failed sign-ins, kept in the database so that every instance counts alike:
// - per address: once an address has `limit` failures within `window`, Authorize answers its first
//   status with false until the oldest has aged out. Only attempts that sent a login and a password
//   count, and those still running count as failures until they succeed, so parallel connections
//   get no more tries than sequential ones. Behind a balancer the address is the player's, from the
//   PROXY protocol.
// - per login, from any address: the n-th recent failure of a login makes its next check wait
//   `delay_unit` * 2^(n-1), at most `max_delay`. Never a lock-out, which would call a right password
//   wrong and let anyone lock a known login out; the longest wait stays well within the launcher's
//   10 s for an answer.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace quill::server {

struct SignInLimit {
    std::size_t limit = 5;
    std::chrono::seconds window{600};
    std::chrono::milliseconds delay_unit{250};
    std::chrono::milliseconds max_delay{4000};
};

// The wait before checking a login's password after `failures` recent failures of it.
std::chrono::milliseconds login_delay(const SignInLimit& limit, std::int64_t failures);

}  // namespace quill::server
