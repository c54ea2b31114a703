#include <iostream>

#include "commands/bodies.hpp"
#include "packet/impl/output.hpp"

namespace quill::commands {

CommandReply get_outputs(const CommandContext&, SecretText token) {
    // Never a failure: the interface shows an empty catalogue.
    return catalogue::to_json(packet::get_outputs(stream::make_stream(), token.value, std::cerr));
}

}  // namespace quill::commands
