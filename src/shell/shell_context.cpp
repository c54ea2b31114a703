/*
 * Builds the context once from the embedded content and the environment, and composes the page's
 * address from it.
 */
#include "shell/shell_context.hpp"

#include <cstdlib>
#include <string_view>

#include "shell/page_calls.hpp"

namespace quill::shell {

Result<ShellContext> build_shell_context(std::span<const EmbeddedEntry> content) {
    ShellContext context;
    context.content = content;
    const char* console = std::getenv("QUILLSTONE_PAGE_CONSOLE");
    context.page_console = console != nullptr && std::string_view(console) == "1";
    // Loads the page just to prove it can be served; the loaded asset is dropped.
    if (!load_asset(content, "/" + context.window.page)) {
        return fail(ErrorKind::Unavailable, "the embedded interface holds no readable /" + context.window.page);
    }
    for (const EmbeddedEntry& entry : content) {
        if (entry.path.starts_with("/assets/logo") && entry.path.ends_with(".svg")) {
            // A logo that fails to decompress leaves icon_svg empty without failing the start, and
            // the search ends at the first match either way.
            if (auto svg = decompress(entry)) context.icon_svg = std::move(*svg);
            break;
        }
    }
    return context;
}

std::string page_uri(const ShellContext& context) {
    return std::string(kAssetScheme) + "://" + std::string(kAssetHost) + "/" + context.window.page;
}

}  // namespace quill::shell
