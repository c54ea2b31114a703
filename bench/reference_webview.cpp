// The reference the start-up benchmark measures the launcher against: the smallest GTK window
// with a WebKitGTK view that paints a page of the same look (dark page, an accent-coloured mark in
// the middle) from an inline document, with the hardware-acceleration policy of the launcher's shell
// and otherwise WebKit's defaults. Like the launcher under the benchmark, it writes the moment its
// window is shown and its page's navigation start and first frame to standard output (the page posts
// them to a script message handler).

#include <cstdio>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* kPage = R"(<!doctype html><html><body style="margin:0;background:#151515;height:100vh;
display:flex;align-items:center;justify-content:center"><div style="width:120px;height:120px;background:#F18945"></div>
<script>requestAnimationFrame(() => requestAnimationFrame(() =>
window.webkit.messageHandlers.quillstoneStart.postMessage(
JSON.stringify({navigation: performance.timeOrigin, frame: performance.timeOrigin + performance.now()}))))</script>
</body></html>)";

void on_start_marks(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::printf("quillstone-start %s\n", text);
    std::fflush(stdout);
    g_free(text);
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer) {
    std::printf("quillstone-start {\"shown\":%.1f}\n", static_cast<double>(g_get_real_time()) / 1000.0);
    std::fflush(stdout);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::quillstoneStart", G_CALLBACK(on_start_marks), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "quillstoneStart");
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                              "settings", settings, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Reference Web View");
    gtk_window_set_default_size(GTK_WINDOW(window), 1500, 900);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(context);
    return 0;
}
