# The product: QuillstoneLauncher, the GTK 3 + WebKitGTK 4.1 shell around the command layer.
pkg_check_modules(GTK_WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)

add_library(quill_shell_gtk STATIC
  src/shell/gtk/gtk_shell.cpp
  src/shell/gtk/main_thread.cpp
  src/shell/gtk/run_shell.cpp
)
target_link_libraries(quill_shell_gtk PUBLIC quill_shell_core PkgConfig::GTK_WEBKIT)

add_executable(QuillstoneLauncher src/main.cpp)
target_link_libraries(QuillstoneLauncher PRIVATE quill_shell_gtk quill_embedded_ui)

