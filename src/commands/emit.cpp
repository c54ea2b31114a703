#include "commands/emit.hpp"

namespace quill::commands {

bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-' && c != '/' && c != ':' && c != '_') return false;
    }
    return true;
}

std::expected<void, std::string> emit(const EmitSink& sink, std::string_view name, const Json& payload) {
    if (!is_valid_event_name(name)) {
        return std::unexpected("invalid event name `" + std::string(name) +
                               "`: only letters, digits, '-', '/', ':' and '_' are allowed");
    }
    if (sink) sink(std::string(name), payload);
    return {};
}

}  // namespace quill::commands
