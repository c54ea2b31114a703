#pragma once
// Events from native code to the interface. The shell (or a test, or the invoker) provides the
// sink; it may be called from any thread.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/error.hpp"

namespace quill::commands {

using EmitSink = std::function<void(const std::string& name, const Json& payload)>;

// Unicode letters and decimal digits (any script), "-", "/", ":" and "_" only, and at least one of
// them; the name must be valid UTF-8.
bool is_valid_event_name(std::string_view name);

// Delivers `payload` under `name`; a name outside the rule delivers nothing and fails.
Result<void> emit(const EmitSink& sink, std::string_view name, const Json& payload);

}  // namespace quill::commands
