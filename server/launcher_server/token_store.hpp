#pragma once
// The sign-ins the server has handed out. An access token authorises catalogue, download and game
// session requests for `access_lifetime` or until logout, which ends the refresh token issued with
// it too; expired tokens of both kinds are pruned, so memory does not grow for the server's run. A refresh token resumes a sign-in
// once: redeeming it ends it, and the new sign-in brings a new one. Only SHA-256 digests of tokens
// are kept. With a state folder the refresh tokens are kept in STATE_DIR/refresh_tokens.json
// (owner-only, replaced in one step) so that launchers can resume after a restart; without one
// everything lives in memory. Shared by every connection thread.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quill::server {

struct IssuedTokens {
    std::string access;
    std::string refresh;
};

class TokenStore {
public:
    // Fails when the state folder cannot be made or its file does not read.
    static std::expected<std::unique_ptr<TokenStore>, std::string> open(std::optional<std::filesystem::path> state_dir,
                                                                        std::chrono::seconds refresh_lifetime,
                                                                        std::chrono::seconds access_lifetime = std::chrono::hours(24));

    std::expected<IssuedTokens, std::string> issue(std::string_view login);
    // The login of a known, unexpired refresh token, which stops working with this call.
    std::optional<std::string> redeem_refresh(std::string_view token);
    // The login of a live access token.
    std::optional<std::string> access_login(std::string_view token) const;
    // Ends a live access token; false when it is not one.
    bool end_access(std::string_view token);

    // Only open() makes a store.
    class ConstructionKey {
        friend class TokenStore;
        ConstructionKey() = default;
    };
    TokenStore(ConstructionKey, std::optional<std::filesystem::path> state_file, std::chrono::seconds refresh_lifetime,
               std::chrono::seconds access_lifetime);

private:
    struct Refresh {
        std::string login;
        std::int64_t issued = 0;  // seconds since the epoch
    };
    struct Access {
        std::string login;
        std::string refresh_digest;  // the refresh token issued with it
        std::int64_t issued = 0;
    };

    std::expected<void, std::string> load();
    void drop_expired_locked();
    std::expected<void, std::string> save_locked() const;

    const std::optional<std::filesystem::path> state_file_;
    const std::chrono::seconds refresh_lifetime_;
    const std::chrono::seconds access_lifetime_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Access> access_;      // digest -> sign-in
    std::unordered_map<std::string, Refresh> refresh_;     // digest -> sign-in
};

}  // namespace quill::server
