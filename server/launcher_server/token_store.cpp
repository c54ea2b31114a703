/*
 * Keeps issued tokens in two maps keyed by token digest, guarded by one mutex, and mirrors the
 * refresh map to a JSON file when there is a state folder. Opening a store loads that file and
 * prunes what has expired. Issuing adds to both maps, redeeming removes a refresh entry, and
 * signing out removes an access entry together with its refresh entry; the file is rewritten after
 * a refresh entry is added or removed this way. Access tokens are not written, so a restart ends
 * them.
 */
#include "token_store.hpp"

#include <iostream>

#include "common/json.hpp"
#include "json_file.hpp"
#include "platform/files.hpp"
#include "secrets.hpp"

namespace quill::server {
namespace {

// Wall-clock time, because the `issued` times in the file must still compare after a restart,
// which a steady clock does not promise.
std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

TokenStore::TokenStore(ConstructionKey, std::optional<std::filesystem::path> state_file, std::chrono::seconds refresh_lifetime,
                       std::chrono::seconds access_lifetime)
    : state_file_(std::move(state_file)), refresh_lifetime_(refresh_lifetime), access_lifetime_(access_lifetime) {}

std::expected<std::unique_ptr<TokenStore>, std::string> TokenStore::open(std::optional<std::filesystem::path> state_dir,
                                                                        std::chrono::seconds refresh_lifetime,
                                                                        std::chrono::seconds access_lifetime) {
    std::optional<std::filesystem::path> state_file;
    if (state_dir) {
        std::error_code ec;
        // create_directories returns true only when it made a folder, so one that already existed
        // keeps its permissions.
        if (std::filesystem::create_directories(*state_dir, ec)) {
            std::filesystem::permissions(*state_dir, std::filesystem::perms::owner_all, ec);
        }
        if (ec || !std::filesystem::is_directory(*state_dir)) {
            return std::unexpected("cannot make the state folder " + state_dir->string() + (ec ? ": " + ec.message() : ""));
        }
        state_file = *state_dir / "refresh_tokens.json";
    }
    auto store = std::make_unique<TokenStore>(ConstructionKey{}, std::move(state_file), refresh_lifetime, access_lifetime);
    if (auto loaded = store->load(); !loaded) return std::unexpected(loaded.error());
    return store;
}

std::expected<void, std::string> TokenStore::load() {
    if (!state_file_) return {};
    std::error_code ec;
    if (!std::filesystem::exists(*state_file_, ec)) return {};
    const auto fail = [&](const std::string& problem) { return std::unexpected(state_file_->string() + ": " + problem); };
    auto json = read_json_file(*state_file_);
    if (!json) return fail(json.error());
    if (!json->is_object() || !json->contains("refresh_tokens") || !(*json)["refresh_tokens"].is_array()) {
        return fail("expected an object with a `refresh_tokens` list");
    }
    // open() has not handed the store out yet; the lock is taken because drop_expired_locked
    // expects it to be held.
    std::lock_guard lock(mutex_);
    for (const Json& entry : (*json)["refresh_tokens"]) {
        if (!entry.is_object() || !entry.contains("sha256") || !entry["sha256"].is_string() || !entry.contains("login") ||
            !entry["login"].is_string() || !entry.contains("issued") || !entry["issued"].is_number_integer()) {
            return fail("every entry needs `sha256`, `login` and `issued`");
        }
        // Of two entries with the same digest, the later one wins.
        refresh_[entry["sha256"].get<std::string>()] = Refresh{entry["login"].get<std::string>(), entry["issued"].get<std::int64_t>()};
    }
    drop_expired_locked();
    return {};
}

// The caller holds mutex_. An entry exactly as old as its lifetime stays: with a lifetime of 3600,
// one issued at 1000 is kept at 4600 and dropped at 4601.
void TokenStore::drop_expired_locked() {
    const auto now = now_seconds();
    std::erase_if(refresh_, [&](const auto& entry) { return entry.second.issued < now - refresh_lifetime_.count(); });
    std::erase_if(access_, [&](const auto& entry) { return entry.second.issued < now - access_lifetime_.count(); });
}

// The caller holds mutex_, so the map cannot change while it is written out. The whole map is
// written each time; without a state file this succeeds and does nothing.
std::expected<void, std::string> TokenStore::save_locked() const {
    if (!state_file_) return {};
    Json list = Json::array();
    for (const auto& [digest, refresh] : refresh_) {
        list.push_back(Json{{"sha256", digest}, {"login", refresh.login}, {"issued", refresh.issued}});
    }
    const std::string text = Json{{"refresh_tokens", std::move(list)}}.dump(1) + "\n";
    auto written = platform::replace_file_atomically(*state_file_,
                                                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written) return std::unexpected("cannot write " + state_file_->string() + ": " + written.error().message);
    return {};
}

// Both tokens are made before the lock is taken, so a failure there leaves the maps untouched.
std::expected<IssuedTokens, std::string> TokenStore::issue(std::string_view login) {
    auto access = new_token();
    if (!access) return std::unexpected(access.error());
    auto refresh = new_token();
    if (!refresh) return std::unexpected(refresh.error());
    std::lock_guard lock(mutex_);
    drop_expired_locked();
    refresh_[token_digest(*refresh)] = Refresh{std::string(login), now_seconds()};
    // The access entry is added only once the refresh entry is saved. When the write fails, the
    // refresh entry is taken out again, so the caller's error leaves no half-made sign-in in
    // memory.
    if (auto saved = save_locked(); !saved) {
        refresh_.erase(token_digest(*refresh));
        return std::unexpected(saved.error());
    }
    access_[token_digest(*access)] = Access{std::string(login), token_digest(*refresh), now_seconds()};
    return IssuedTokens{std::move(*access), std::move(*refresh)};
}

// Finding and erasing under one lock is what lets only one of two threads with the same token
// succeed. The access token issued with it is left to its own lifetime.
std::optional<std::string> TokenStore::redeem_refresh(std::string_view token) {
    std::lock_guard lock(mutex_);
    drop_expired_locked();
    const auto it = refresh_.find(token_digest(token));
    if (it == refresh_.end()) return std::nullopt;
    // Moved out first, since erase() destroys the entry that holds it.
    std::string login = std::move(it->second.login);
    refresh_.erase(it);
    // The token is spent in memory either way; a failed save only means it would come back after
    // a restart, which the operator is told about.
    if (auto saved = save_locked(); !saved) std::cerr << "launcher-server: " << saved.error() << '\n';
    return login;
}

std::optional<std::string> TokenStore::access_login(std::string_view token) const {
    std::lock_guard lock(mutex_);
    const auto it = access_.find(token_digest(token));
    // This const method cannot prune, so an expired entry may still be in the map; its age is
    // checked with the same bound as in drop_expired_locked.
    if (it == access_.end() || it->second.issued < now_seconds() - access_lifetime_.count()) return std::nullopt;
    return it->second.login;
}

bool TokenStore::end_access(std::string_view token) {
    std::lock_guard lock(mutex_);
    const auto it = access_.find(token_digest(token));
    if (it == access_.end()) return false;
    // Signing out ends the whole sign-in: its refresh token must not bring it back.
    const bool had_refresh = refresh_.erase(it->second.refresh_digest) == 1;
    access_.erase(it);
    // A refresh token that was already redeemed is no longer in the map; then nothing was removed
    // and the file is not rewritten.
    if (had_refresh) {
        if (auto saved = save_locked(); !saved) std::cerr << "launcher-server: " << saved.error() << '\n';
    }
    return true;
}

}  // namespace quill::server
