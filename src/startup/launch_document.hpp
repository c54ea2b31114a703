#pragma once
// The launch document: everything the started game needs, handed over once through the hand-off
// channel. The member names are hidden texts of the build; the caller reveals and passes them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "config/records.hpp"
#include "packet/impl/auth_records.hpp"
#include "catalogue/records.hpp"

namespace quill::startup {

struct LaunchMemberNames {
    std::string output;
    std::string settings;
    std::string profile;
    std::string server;
    std::string session;
};

// Compact JSON, every object's members in ascending byte order of their names, the profile's
// `refresh` and `token` emptied (the game gets the one-time session instead) and the session as
// standard base64.
std::string build_launch_document(const LaunchMemberNames& names, const catalogue::Output& output,
                                  const config::Settings& settings, const packet::PlayerProfile& profile,
                                  std::string_view server, std::span<const std::uint8_t> session);

}  // namespace quill::startup
