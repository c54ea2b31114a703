#pragma once
// The application context the shell runs with: identity, the one window, the embedded content and
// the shell's own settings. Built once at start, on a thread of its own.

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "shell/embedded_content.hpp"
#include "common/error.hpp"

namespace quill::shell {

struct WindowSpec {
    std::string label = "main";
    std::string title = "Quillstone Launcher";
    std::string page = "index.html";
    int width = 1500;
    int height = 900;
    int min_width = 1000;
    int min_height = 900;
    bool centered = true;
    bool resizable = true;
    bool decorations = false;  // the page draws its own title bar
    bool transparent = true;
    bool shadow = false;
    bool visible = true;
    bool focused = true;
};

// The page's own background (--color-window in ui/src/styles/theme.css). The GTK shell's web view
// paints it from its first frame, before the page has painted anything: never a white flash, never
// the desktop through a window the page is about to fill. (The WebView2 shell gets the same from
// a transparent view over a host window of this colour, docs/windows-shell.md.)
struct PageBackground {
    unsigned char red = 0x15;
    unsigned char green = 0x15;
    unsigned char blue = 0x15;
};

struct ShellContext {
    std::string product = "QuillstoneLauncher";
    std::string identifier = "QuillstoneLauncher";
    std::string version = "1.0.0";
    WindowSpec window;
    std::span<const EmbeddedEntry> content;
    std::string icon_svg;  // the logo, for the window icon; empty when the content has none
    PageBackground page_background;
    // Compositing in the web view. Off: the launcher's page needs none, and under virtual displays
    // and virtual machines a composited view may stay blank.
    bool hardware_acceleration = false;
    // The moment the window is shown and the page's start marks (posted to the message handler
    // "quillstoneStart", which exists only then) on standard output: only for the start-up
    // benchmark (QUILLSTONE_PAGE_CONSOLE=1). The WebView2 shell ignores it.
    bool page_console = false;
};

// Fails when the embedded content lacks a page that can be served.
Result<ShellContext> build_shell_context(std::span<const EmbeddedEntry> content);

// The page's address on the shell's own asset host.
std::string page_uri(const ShellContext& context);
inline constexpr std::string_view kAssetScheme = "quillstone";

}  // namespace quill::shell
