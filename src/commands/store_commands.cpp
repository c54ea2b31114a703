/*
 * Serves two stores under one pair of operations, get and set. The session store belongs to the
 * context and may be absent, which each call checks. The persistent store is described afresh for
 * every call by persistent_store, so no revealed location is kept between calls. These commands
 * are inline in the command table and so run on the thread that calls dispatch.
 */
#include "commands/bodies.hpp"

#include <iostream>

#include "config/app_id.hpp"
#include "config/embedded.hpp"
#include "manager/persistent_store.hpp"
#include "platform/app_data.hpp"
#include "quill_hidden_texts.hpp"

namespace quill::commands {
namespace {

// The persistent store as this build reaches it: the user's folder, the machine value's location
// (hidden texts, deciphered now) and the store constant.
Result<manager::PersistentStore> persistent_store() {
    namespace hidden = config::sealed::hidden;
    auto file = config::reveal_text(hidden::machine_id_path());
    auto sub_key = config::reveal_text(hidden::registry_sub_key());
    auto value_name = config::reveal_text(hidden::registry_value_name());
    // All three texts are needed: a single one that cannot be revealed makes the persistent store
    // unavailable for reading and writing alike.
    if (!file || !sub_key || !value_name) {
        return fail(ErrorKind::Unavailable, "the machine value's location is not available in this build");
    }
    return manager::PersistentStore{
        .folder = platform::app_data_dir(config::kAppId),
        .key_source = {.machine = {.file = *file, .registry_sub_key = *sub_key, .registry_value_name = *value_name},
                       .constant = config::sealed::store_constant()},
        .diagnostics = &std::cerr,
        .flush = platform::Flush::Yes,
    };
}

// Returns the bare unexpected value, which converts to the CommandReply of either session command.
std::unexpected<Error> no_session_store() {
    return fail(ErrorKind::Unavailable, "the session store is not set up");
}

}  // namespace

CommandReply get_storage_value(const CommandContext& context, std::string name) {
    if (!context.session) return no_session_store();
    return context.session->get(name);
}

CommandReply set_storage_value(const CommandContext& context, std::string name, Json value) {
    if (!context.session) return no_session_store();
    // Both values are this call's own copies, so they can be moved into the store.
    context.session->set(std::move(name), std::move(value));
    return Json(nullptr);
}

CommandReply get_manager_value(const CommandContext&, std::string name) {
    auto store = persistent_store();
    if (!store) return std::unexpected(store.error());
    return manager::get_value(*store, name);
}

CommandReply set_manager_value(const CommandContext&, std::string name, Json value) {
    auto store = persistent_store();
    if (!store) return std::unexpected(store.error());
    // A failed write reaches the page as a failure; null means that set_value reported success.
    auto set = manager::set_value(*store, name, value);
    if (!set) return std::unexpected(set.error());
    return Json(nullptr);
}

}  // namespace quill::commands
