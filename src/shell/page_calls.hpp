#pragma once
// How a call from the page reaches the native side, whatever toolkit hosts the page: names with the
// "shell:" prefix are the shell's own facilities, every other name goes to the command layer, and
// a name that neither knows fails with the shell's own text.

#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatcher.hpp"

namespace quill::shell {

// The facilities the page may use besides the commands. Called on the shell's main thread.
class ShellFacilities {
public:
    virtual ~ShellFacilities() = default;
    virtual void minimize() = 0;
    virtual void toggle_maximize() = 0;
    virtual void close() = 0;
    virtual void start_drag() = 0;
    virtual commands::CommandReply autostart_is_enabled() = 0;
    virtual commands::CommandReply enable_autostart() = 0;
    virtual commands::CommandReply disable_autostart() = 0;
    virtual commands::CommandReply pick_folder() = 0;  // the path, or null when cancelled
    virtual commands::CommandReply write_clipboard(const std::string& text) = 0;
};

// Routes one call; `reply` is called exactly once, possibly on another thread.
void route_page_call(commands::Dispatcher& dispatcher, ShellFacilities& facilities, std::string_view command,
                     std::string_view args_json, const commands::ReplyFn& reply);

// A message from the page's bridge script.
struct PageMessage {
    enum class Kind { Ready, Invoke } kind = Kind::Ready;
    std::int64_t id = 0;
    std::string command;
    std::string args_json;  // the argument object as JSON text
};
std::optional<PageMessage> parse_page_message(std::string_view json);

// Scripts that hand a reply or an event to the page's bridge.
std::string reply_script(std::int64_t id, const commands::CommandReply& reply);
std::string event_script(const std::string& name, const Json& payload);

// The shell's own asset origin, the same on every system.
inline constexpr std::string_view kAssetHost = "quillstone.localhost";

}  // namespace quill::shell
