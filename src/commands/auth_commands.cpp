/*
 * Carries out the three sign-in commands: each passes a stream from make_stream to the packet
 * function of the same name and turns the result into the reply.
 */
#include <iostream>

#include "commands/bodies.hpp"
#include "packet/impl/auth.hpp"

namespace quill::commands {

CommandReply try_authorize(const CommandContext&, std::string username, SecretText password) {
    auto profile = packet::try_authorize(stream::make_stream(), username, password.value);
    if (!profile) return std::unexpected(profile.error());
    return packet::to_json(*profile);
}

CommandReply try_refresh(const CommandContext&, SecretText token) {
    auto profile = packet::try_refresh(stream::make_stream(), token.value);
    if (!profile) return std::unexpected(profile.error());
    return packet::to_json(*profile);
}

CommandReply try_logout(const CommandContext&, SecretText token) {
    // Unlike the other two, this has no error branch: the call's result becomes the reply.
    return Json(packet::try_logout(stream::make_stream(), token.value, std::cerr));
}

}  // namespace quill::commands
