#pragma once
// The launcher's own exchanges with the server. LauncherUpdate: the launcher names its executable
// to the server by the MD5 digest of the file's bytes, encrypted with the server's key, and
// receives a newer executable when the server has one. GameSession: the player's access token is
// traded for a one-time session that only the started game receives.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "stream/connection.hpp"

namespace quill::packet {

// The most bytes an offered image may add up to: far above any launcher, and a bound on what a
// misbehaving server can make us hold (the image is kept whole, and once more as JSON).
inline constexpr std::size_t kMaxLauncherImage = 256u * 1024u * 1024u;

// The image the server offers in place of `running_executable` (the running launcher's bytes);
// empty when the launcher is current. A failure at any point is an error, so an image cut short is
// never taken for a whole one.
Result<std::vector<std::uint8_t>> launcher_update(const std::optional<stream::Stream>& stream,
                                                  std::span<const std::uint8_t> running_executable);

// The longest access token the session request carries.
inline constexpr std::size_t kMaxSessionToken = 255;
// The most bytes a game session may announce. Real sessions are a few dozen bytes; the bound keeps
// a misbehaving server from making us allocate megabytes for one.
inline constexpr std::size_t kMaxGameSession = 64u * 1024u;

inline constexpr const char* kSessionRefused = "Неудачная попытка создать игровую сессию";

// GameSession: the opaque session the server grants for `token`. A refusal fails with
// kSessionRefused; a token longer than kMaxSessionToken fails after the connection opened, with
// nothing of it sent.
Result<std::vector<std::uint8_t>> create_game_session(const std::optional<stream::Stream>& stream,
                                                      std::string_view token);

}  // namespace quill::packet
