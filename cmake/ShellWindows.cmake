# The product on Windows: QuillstoneLauncher.exe with its manifest (administrator rights, Common
# Controls 6), a WebView2 window around the same command layer and page as the GTK shell.
enable_language(RC)

# What the window decides without a web view (runtime location, the page's origin and resources,
# the bridge's routing and ready queue), tested under Wine; the declarations of the interfaces.
add_library(quill_webview2_logic STATIC
  src/shell/webview2/page_bridge.cpp
  src/shell/webview2/page_origin.cpp
  src/shell/webview2/runtime_location.cpp
)
target_link_libraries(quill_webview2_logic PUBLIC quill_shell_core advapi32 ole32)

# The window itself: compiled and linked here, run only where a WebView2 runtime exists.
add_library(quill_shell_windows STATIC
  src/shell/webview2/environment.cpp
  src/shell/webview2/run_shell.cpp
  src/shell/webview2/webview2_shell.cpp
)
target_link_libraries(quill_shell_windows PUBLIC quill_webview2_logic user32 shlwapi shell32 ole32 uuid)

add_executable(QuillstoneLauncher WIN32 src/main.cpp src/shell/webview2/launcher.rc)
target_link_libraries(QuillstoneLauncher PRIVATE quill_shell_windows quill_embedded_ui)
quill_version_resource(QuillstoneLauncher "Quillstone Launcher")
