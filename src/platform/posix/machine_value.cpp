#include "platform/machine_value.hpp"

#include <span>

#include "common/utf8.hpp"
#include "platform/files.hpp"

namespace quill::platform {

std::expected<std::string, MachineValueError> read_machine_value(const MachineValueSource& source) {
    auto contents = read_file(source.file);
    if (!contents) return std::unexpected(MachineValueError{MachineValueStep::Open, std::move(contents.error())});
    if (contents->stopped_by) return std::unexpected(MachineValueError{MachineValueStep::Read, *contents->stopped_by});
    std::string text = utf8_lossy(contents->bytes);
    // The identifier is the file's one line. Its line end (and any NUL padding) is not part of it,
    // so the value, and with it every key derived from it, stays the same whether or not a tool
    // that rewrites the file ends it with a line feed.
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace quill::platform
