/*
 * Finds a command's arguments in the call's JSON and words the failures; the make_command wrapper
 * runs check_args_object first, then find_arg for each parameter until one fails.
 */
#include "commands/command.hpp"

namespace quill::commands::detail {

std::string invalid_args(std::string_view command, std::string_view arg, const std::string& problem) {
    return "invalid args `" + std::string(arg) + "` for command `" + std::string(command) + "`: " + problem;
}

Result<const Json*> find_arg(std::string_view command, std::string_view arg, const ParsedJson& args) {
    for (const JsonPath& duplicate : args.duplicates) {
        // Only duplicates under this argument count. For the path "a", "b" the message names "a"
        // already, so just "b" is described.
        if (!duplicate.empty() && duplicate.front() == arg) {
            JsonPath inner(duplicate.begin() + 1, duplicate.end());
            return fail(ErrorKind::InvalidInput, invalid_args(command, arg, describe_duplicate(duplicate.size() == 1 ? duplicate : inner)));
        }
    }
    if (!args.value.is_object()) return fail(ErrorKind::InvalidInput, invalid_args(command, arg, "missing required key " + std::string(arg)));
    const auto it = args.value.find(std::string(arg));
    if (it == args.value.end()) return fail(ErrorKind::InvalidInput, invalid_args(command, arg, "missing required key " + std::string(arg)));
    // Points into args.value, so it must not outlive args.
    return &*it;
}

Result<void> check_args_object(std::string_view command, const ParsedJson& args) {
    // Null suits a command without parameters; otherwise find_arg reports the first one missing.
    if (args.value.is_null() || args.value.is_object()) return {};
    return fail(ErrorKind::InvalidInput, "invalid args for command `" + std::string(command) + "`: expected an object of named arguments, found " +
           json_kind(args.value));
}

}  // namespace quill::commands::detail
