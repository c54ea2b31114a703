# The product on Windows: QuillstoneLauncher.exe with its manifest (administrator rights, Common
# Controls 6). Its window is not there yet: src/shell/webview2/run_shell.cpp says so and ends.
enable_language(RC)

add_library(quill_shell_windows STATIC src/shell/webview2/run_shell.cpp)
target_link_libraries(quill_shell_windows PUBLIC quill_shell_core user32)

add_executable(QuillstoneLauncher WIN32 src/main.cpp src/shell/webview2/launcher.rc)
target_link_libraries(QuillstoneLauncher PRIVATE quill_shell_windows quill_embedded_ui)
