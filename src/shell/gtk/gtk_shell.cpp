/*
 * Runs the launcher's window on Linux: a GTK window around one WebKit view that loads the embedded
 * page through a custom URI scheme. Page messages arrive in on_script_message, are routed to the
 * dispatcher or to this shell, and their replies return as scripts through deliver. Scripts wait
 * in a queue until the page's bridge reports ready, and a generation counter ties each reply to
 * the document that asked. Work that touches the view or the exit state is sent through
 * run_on_main. set_up has to come before open_window, since messages use the dispatcher.
 */
#include "shell/gtk/gtk_shell.hpp"

#include <cstdio>

#include "shell/autostart_replies.hpp"
#include "shell/bridge_script.hpp"
#include "shell/gtk/main_thread.hpp"

namespace quill::shell::gtk {
namespace {

// Has to equal the name the bridge script looks up under messageHandlers and the detail of the
// "script-message-received" signal, or page messages arrive nowhere.
constexpr const char* kMessageChannel = "quillstone";

}  // namespace

// The origin ends in a slash, so the prefix test in from_own_origin cannot match a longer host
// name that merely begins with kAssetHost.
GtkShell::GtkShell(const ShellContext& context)
    : context_(context), origin_(std::string(kAssetScheme) + "://" + std::string(kAssetHost) + "/") {}

GtkShell::~GtkShell() {
    if (window_ != nullptr) {
        // Disconnected first, so that destroying the window does not call on_destroy on an object
        // that is itself being destroyed.
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
    }
    if (web_context_ != nullptr) g_object_unref(web_context_);
}

void GtkShell::set_up() {
    commands::CommandContext registry{
        .emit =
            [this](const std::string& name, const Json& payload) {
                std::string script = event_script(name, payload);
                // The script text is complete before it is handed over, so the main thread needs
                // neither the event name nor the payload.
                run_on_main([this, script = std::move(script)]() mutable { deliver(std::move(script)); });
            },
        .session = std::make_shared<manager::SessionStore>(),
        .request_exit = [this](int code) { return request_exit(code); },
    };
    dispatcher_ = std::make_unique<commands::Dispatcher>(std::move(registry));
}

void GtkShell::open_window() {
    // The scheme must be known, as secure and CORS-enabled, before the first web view exists.
    web_context_ = webkit_web_context_new_ephemeral();
    const std::string scheme(kAssetScheme);
    webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), &GtkShell::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so that no message can arrive without a
    // receiver.
    g_signal_connect(content, "script-message-received::quillstone", G_CALLBACK(&GtkShell::on_script_message), this);
    webkit_user_content_manager_register_script_message_handler(content, kMessageChannel);
    // Injected into the top frame only, at document start, so window.__quillstone exists before
    // the page's own scripts run; frames inside the page do not get it.
    WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    // The start marks have a channel of their own, which exists only when the page console is on.
    // They never pass through handle_message.
    if (context_.page_console) {
        g_signal_connect(content, "script-message-received::quillstoneStart", G_CALLBACK(&GtkShell::on_start_marks), nullptr);
        webkit_user_content_manager_register_script_message_handler(content, "quillstoneStart");
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, context_.hardware_acceleration
                                                                   ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                   : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // The page's scripts get no direct clipboard access; text is copied through write_clipboard.
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // What one local page of controls never uses costs start-up time and memory: the cache sized
    // for a viewer of local documents, no page cache (the page never navigates back), no media,
    // WebGL, WebAudio or Web SQL.
    webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    webkit_settings_set_enable_media(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_mediasource(settings, FALSE);
    webkit_settings_set_enable_encrypted_media(settings, FALSE);
    webkit_settings_set_enable_webaudio(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, FALSE);
    webkit_settings_set_enable_html5_database(settings, FALSE);

    // The context and the content manager can only be given at construction, hence g_object_new
    // with properties. The view takes its own references, so the local ones to the manager and the
    // settings are dropped right after.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content,
                                         "settings", settings, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    // The page's background from the view's first frame (the page itself is opaque throughout).
    const PageBackground& page = context_.page_background;
    // GDK wants channels from 0 to 1, so 51 becomes 0.2 and 255 becomes 1.
    const GdkRGBA background{page.red / 255.0, page.green / 255.0, page.blue / 255.0, 1.0};
    webkit_web_view_set_background_color(view_, &background);
    // Connected before the load below, so the first document already goes through the policy check
    // and raises the generation.
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&GtkShell::on_button_press), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(&GtkShell::on_context_menu), this);

    const WindowSpec& spec = context_.window;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, spec.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), spec.width, spec.height);
    GdkGeometry limits{};
    limits.min_width = spec.min_width;
    limits.min_height = spec.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window_), spec.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), spec.decorations);
    if (spec.centered) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    // The visual has to be chosen before the window is realized, so this comes ahead of showing
    // it. Without a compositor or an RGBA visual the window keeps its default visual.
    if (spec.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(window_);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen); visual != nullptr && gdk_screen_is_composited(screen)) {
            gtk_widget_set_visual(window_, visual);
        }
        gtk_widget_set_app_paintable(window_, TRUE);
    }
    if (!context_.icon_svg.empty()) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
        if (loader != nullptr) {
            gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(context_.icon_svg.data()), context_.icon_svg.size(), nullptr);
            gdk_pixbuf_loader_close(loader, nullptr);
            // The pixbuf belongs to the loader; the window takes its own reference before the
            // loader is released. Data that cannot be decoded gives no pixbuf, and the window then
            // has no icon of its own.
            if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(GTK_WINDOW(window_), icon);
            g_object_unref(loader);
        }
    }
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkShell::on_destroy), this);
    if (context_.page_console) g_signal_connect(window_, "map-event", G_CALLBACK(&GtkShell::on_map), nullptr);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    // Loading starts even when the window is to stay hidden, so the page can already run and send
    // messages.
    webkit_web_view_load_uri(view_, page_uri(context_).c_str());
    if (spec.visible) {
        gtk_widget_show_all(window_);
        if (spec.focused) gtk_window_present(GTK_WINDOW(window_));
    }
}

int GtkShell::run() {
    // Tells on_destroy and request_exit that there is a main loop to quit; gtk_main_quit is not
    // valid outside one.
    loop_running_ = true;
    gtk_main();
    loop_running_ = false;
    return exit_code_;
}

// False until set_up has created the dispatcher.
bool GtkShell::tasks_running() const { return dispatcher_ && dispatcher_->tasks_running(); }

void GtkShell::on_destroy(GtkWidget*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // The view dies with its window, so both pointers are cleared. Later scripts and window
    // commands then do nothing, and the destructor does not destroy the window a second time.
    shell->window_ = nullptr;
    shell->view_ = nullptr;
    if (shell->loop_running_) gtk_main_quit();
}

gboolean GtkShell::on_map(GtkWidget*, GdkEvent*, gpointer) {
    // The same form as the page's start marks: milliseconds since the epoch.
    std::printf("quillstone-start {\"shown\":%.1f}\n", static_cast<double>(g_get_real_time()) / 1000.0);
    // Flushed at once, because output to a pipe is otherwise held back in a buffer.
    std::fflush(stdout);
    return FALSE;
}

void GtkShell::on_start_marks(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    std::printf("quillstone-start %s\n", text);
    std::fflush(stdout);
    g_free(text);
}

bool GtkShell::request_exit(int code) {
    // The exit code and the loop flag are used inside the posted task, so callers on other threads
    // do not touch them. The true returned below does not wait for the loop to end.
    run_on_main([this, code] {
        exit_code_ = code;
        if (loop_running_) gtk_main_quit();
    });
    return true;
}

bool GtkShell::from_own_origin(const char* uri) const {
    // A null address, as from a view that has loaded nothing yet, is not the own origin.
    return uri != nullptr && std::string_view(uri).starts_with(origin_);
}

void GtkShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<Asset> asset;
    // The path alone does not contain the host, so the whole address is checked before the path is
    // looked up.
    if (shell->from_own_origin(uri)) asset = load_asset(shell->context_.content, webkit_uri_scheme_request_get_path(request));
    if (!asset) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri != nullptr ? uri : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // g_bytes_new copies the data, so the stream stays valid after the asset goes out of scope,
    // even if WebKit reads it later. The references dropped at the end are only this function's
    // own.
    GBytes* bytes = g_bytes_new(asset->bytes.data(), asset->bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    const std::string type(asset->content_type);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(asset->bytes.size()), type.c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void GtkShell::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // Only the shell's own page may call the native side.
    if (shell->view_ == nullptr || !shell->from_own_origin(webkit_web_view_get_uri(shell->view_))) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // The bridge posts JSON text; a value of any other type is dropped without a reply.
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    const std::string json(text);
    g_free(text);
    shell->handle_message(json);
}

void GtkShell::handle_message(const std::string& json) {
    auto message = parse_page_message(json);
    if (!message) return;
    if (message->kind == PageMessage::Kind::Ready) {
        // Set before the queue is emptied: with the flag still false, deliver would put each
        // script back at the end and the loop would not finish. Scripts go out in the order in
        // which they were queued.
        page_ready_ = true;
        while (!waiting_scripts_.empty()) {
            deliver(std::move(waiting_scripts_.front()));
            waiting_scripts_.pop_front();
        }
        return;
    }
    // Taken when the call arrives, not when its reply is ready, so that a page load in between can
    // be noticed.
    const std::uint64_t generation = generation_;
    const std::int64_t id = message->id;
    route_page_call(*dispatcher_, *this, message->command, message->args_json,
                    [this, generation, id](commands::CommandReply reply) {
                        run_on_main([this, generation, id, reply = std::move(reply)] { deliver_reply(generation, id, reply); });
                    });
}

// Each new document numbers its calls from 1 again. If call 3 was made under generation 1 and the
// page reloads, its late reply would otherwise settle call 3 of the new page; the generation, now
// 2, stops it.
void GtkShell::deliver_reply(std::uint64_t generation, std::int64_t id, const commands::CommandReply& reply) {
    if (generation != generation_) return;  // the page that asked is gone
    deliver(reply_script(id, reply));
}

void GtkShell::deliver(std::string script) {
    if (view_ == nullptr) return;
    // Before the bridge has announced itself, window.__quillstone_native may not exist, so a
    // script run now could be lost.
    if (!page_ready_) {
        waiting_scripts_.push_back(std::move(script));
        return;
    }
    // The length is passed along, so WebKit does not look for a terminator. No callback is given,
    // so a script's result or error is not reported here.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void GtkShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // Only the start of a load matters; the later stages belong to the same document and must not
    // raise the generation again.
    if (event == WEBKIT_LOAD_STARTED) {
        // A new document: its bridge announces itself again; what waits is for it, not the old one.
        shell->page_ready_ = false;
        ++shell->generation_;
    }
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // Response decisions are left to WebKit. They are also not navigation decisions, so the cast
    // below would be wrong for them.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // The window shows the embedded page only; links leave through the link commands.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !shell->from_own_origin(webkit_uri_request_get_uri(request))) {
        // TRUE tells WebKit that the decision has been made here; FALSE at the end leaves it to
        // the default, which lets the page's own navigation go on.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean GtkShell::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // Double and triple clicks arrive as additional events of other types and do not replace the
    // remembered press.
    if (event->type == GDK_BUTTON_PRESS) {
        shell->last_press_ = ButtonPress{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time};
    }
    return FALSE;  // the page still gets the press
}

gboolean GtkShell::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;  // no menu of the web view's own (reload, inspect, ...)
}

void GtkShell::minimize() {
    if (window_ != nullptr) gtk_window_iconify(GTK_WINDOW(window_));
}

void GtkShell::toggle_maximize() {
    if (window_ == nullptr) return;
    // Asks the window itself instead of keeping a flag, so a change made through the window
    // manager is taken into account.
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
        gtk_window_unmaximize(GTK_WINDOW(window_));
    } else {
        gtk_window_maximize(GTK_WINDOW(window_));
    }
}

void GtkShell::close() {
    // Goes the way of the title bar's close button. Unless something stops it, the window is
    // destroyed, and on_destroy ends the main loop.
    if (window_ != nullptr) gtk_window_close(GTK_WINDOW(window_));
}

// The page asks for the drag by message, when the GTK event has already been handled, so the press
// remembered by on_button_press is used. Before the first press there is nothing to drag with and
// the call does nothing.
void GtkShell::start_drag() {
    // The window manager wants the press that starts the drag, with its own time stamp.
    if (window_ == nullptr || !last_press_) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(last_press_->button), last_press_->x_root,
                               last_press_->y_root, last_press_->time);
}

commands::CommandReply GtkShell::autostart_is_enabled() { return autostart_is_enabled_reply(); }
commands::CommandReply GtkShell::enable_autostart() { return enable_autostart_reply(); }
commands::CommandReply GtkShell::disable_autostart() { return disable_autostart_reply(); }

commands::CommandReply GtkShell::pick_folder() {
    // Titled and labelled in the interface's language; the toolkit's own labels follow the system's.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new("Выбор папки", GTK_WINDOW(window_),
                                                                GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Выбрать", "Отмена");
    Json picked(nullptr);
    // Runs a nested main loop until the dialog closes, so other events and posted tasks are still
    // handled meanwhile. Cancelling leaves the reply null, which is not an error.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
            picked = std::string(path);
            // The file name is allocated for the caller, so it is freed once copied into the
            // reply.
            g_free(path);
        }
    }
    g_object_unref(chooser);
    return picked;
}

commands::CommandReply GtkShell::write_clipboard(const std::string& text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    // Asks the clipboard manager to keep the text, so that it can outlive the launcher.
    gtk_clipboard_store(clipboard);
    return Json(nullptr);
}

}  // namespace quill::shell::gtk
