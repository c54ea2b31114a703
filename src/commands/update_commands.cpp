#include "commands/bodies.hpp"
#include "packet/impl/launcher.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "util/launcher_image.hpp"
#include "util/self_update.hpp"

#include <iostream>

namespace quill::commands {

CommandReply get_launcher_update(const CommandContext&) {
    // Never a failure: the interface reads [] as "no update" and carries on with this launcher.
    const Json none = Json::array();
    auto executable = platform::current_executable();
    if (!executable) return none;
    // A read error part-way still leaves a digest to send: it differs from the real one, so at
    // worst the server offers the current launcher again.
    auto contents = platform::read_file(*executable);
    if (!contents) return none;
    auto image = packet::launcher_update(stream::make_stream(), contents->bytes);
    if (!image) return none;
    if (image->empty()) return none;
    // An image its operators did not sign is no update: the interface then goes on to sign-in.
    if (auto verified = util::verify_launcher_image(*image, util::update_signing_key()); !verified) {
        std::cerr << ("Refused launcher update: " + verified.error().message + "\n") << std::flush;
        return none;
    }
    return Json(*image);
}

CommandReply reopen_with_launcher_update(const CommandContext& context, std::vector<std::uint8_t> file) {
    auto replaced = util::replace_launcher(
        file, util::ReplaceSetup{platform::current_executable(), context.request_exit, util::update_signing_key()});
    if (!replaced) return std::unexpected(replaced.error());
    return Json(nullptr);
}

}  // namespace quill::commands
