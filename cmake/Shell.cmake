# The product: QuillstoneLauncher, the GTK 3 + WebKitGTK 4.1 shell around the command layer.
pkg_check_modules(GTK_WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
# GModule's flags export every symbol of the program, for GtkBuilder files whose signal handlers are
# found by name. Nothing here looks a symbol up (no GtkBuilder, GModule or dlsym), and the table
# would be about 150 KB of the stripped launcher.
get_target_property(quill_gtk_link_options PkgConfig::GTK_WEBKIT INTERFACE_LINK_OPTIONS)
if(quill_gtk_link_options)
  list(REMOVE_ITEM quill_gtk_link_options "-Wl,--export-dynamic")
  set_target_properties(PkgConfig::GTK_WEBKIT PROPERTIES INTERFACE_LINK_OPTIONS "${quill_gtk_link_options}")
endif()

add_library(quill_shell_gtk STATIC
  src/shell/gtk/gtk_shell.cpp
  src/shell/gtk/main_thread.cpp
  src/shell/gtk/run_shell.cpp
)
target_link_libraries(quill_shell_gtk PUBLIC quill_shell_core PkgConfig::GTK_WEBKIT)

add_executable(QuillstoneLauncher src/main.cpp)
target_link_libraries(QuillstoneLauncher PRIVATE quill_shell_gtk quill_embedded_ui)

