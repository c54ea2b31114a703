#include "commands/bodies.hpp"

namespace quill::commands {
namespace {

std::unexpected<std::string> no_session_store() {
    return std::unexpected(std::string("the session store is not set up"));
}

}  // namespace

CommandReply get_storage_value(const CommandContext& context, std::string name) {
    if (!context.session) return no_session_store();
    return context.session->get(name);
}

CommandReply set_storage_value(const CommandContext& context, std::string name, Json value) {
    if (!context.session) return no_session_store();
    context.session->set(std::move(name), std::move(value));
    return Json(nullptr);
}

}  // namespace quill::commands
