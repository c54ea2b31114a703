// A stand-in for the WebView2 runtime's library, built from the shell's own interface declarations:
// the creation entry point the shell looks up, and the environment, controller, web view, settings
// and event arguments the shell uses, with scripted behaviour. Every call is recorded; a slot
// without a script answers E_NOTIMPL and is recorded as "(not scripted)". What the page would do
// (navigate, post a bridge message, ask for a window) arrives through quill_stand_in_act.
//
// It proves the shell's orchestration against its own declarations, not the real runtime.

#include <windows.h>
#include <objidl.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "shell/webview2/interfaces.hpp"
#include "stand_in_control.hpp"
#include "stand_in_state.hpp"

namespace quill::stand_in {
namespace {

namespace wv = quill::shell::webview2;

// ---- objects ------------------------------------------------------------------------------------

// A stand-in object: its table first, so that the object's address is the interface's.
template <class T, class Face>
struct Object {
    // Must stay the first member, and neither this template nor a type built on it may gain a
    // virtual function. A COM caller reads the table pointer from the very start of the object,
    // and a hidden virtual table pointer would take that place.
    const typename Face::Vtbl* vtbl;
    // The first reference belongs to whoever wrote `new`. It is either handed to the caller
    // through an out parameter, as CreateWebResourceResponse does, or released by the creating
    // code once the handlers have run.
    ULONG refs = 1;
    // Together with the destructor this keeps `live` equal to the number of objects still alive,
    // which quill_stand_in_state reports, so a reference the shell forgot to release shows as a
    // count that stays up.
    explicit Object(const typename Face::Vtbl* table) : vtbl(table) { ++state().live; }
    ~Object() { --state().live; }
    // A copy would start with the other object's reference count and would lower `live` without
    // having raised it.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // face() and self() are exact opposites: both rest on the object and its interface having the
    // same address. self() takes an untyped pointer, so the caller must know that it points to a
    // T; nothing is checked here.
    Face* face() { return reinterpret_cast<Face*>(this); }
    static T* self(void* face) { return static_cast<T*>(reinterpret_cast<Object*>(face)); }
    static ULONG STDMETHODCALLTYPE add_ref(Face* face) { return ++self(face)->refs; }
    // The count is a plain integer without interlocking, so objects must be used from one thread
    // at a time. The object is deleted as a T, which runs the derived destructor although no
    // destructor here is virtual.
    static ULONG STDMETHODCALLTYPE release(Face* face) {
        T* object = self(face);
        const ULONG left = --object->refs;
        if (left == 0) delete object;
        // `left` was read before the delete, because `object` may no longer exist at this point.
        return left;
    }
    // Answers IUnknown and the interfaces `accepted` says yes to.
    template <class Accept>
    static HRESULT answer(Face* face, REFIID riid, void** out, Accept accepted) {
        // Without a place for the answer there is nothing to set to null either, so this comes
        // before every other step.
        if (out == nullptr) return E_POINTER;
        // One address answers for each accepted interface. That works for the older interfaces
        // too, because a newer interface's table begins with the slots of the one it extends.
        // `accepted` is asked on every call, so a script set later changes the answers of objects
        // that already exist.
        if (IsEqualIID(riid, IID_IUnknown) || accepted(riid)) {
            *out = face;
            // The pointer handed out carries a reference of its own, which the caller has to
            // release.
            add_ref(face);
            return S_OK;
        }
        *out = nullptr;
        // COM wants the out pointer null on refusal, so a caller that looks only at the pointer
        // does not use a stale one.
        return E_NOINTERFACE;
    }
};

// A slot without a script: recorded by name (from the declared layout), answered E_NOTIMPL.
template <class Layout, std::size_t Slot>
HRESULT STDMETHODCALLTYPE unscripted(void*) {
    // Slot counts from the start of the table, where 0 to 2 are the IUnknown methods. The declared
    // layout begins after them, so slot 3 is slots[0] and slot 10 is slots[7].
    record(std::string(Layout::name) + "." + std::string(Layout::slots[Slot - 3].method) + " (not scripted)");
    return E_NOTIMPL;
}

// A table whose every slot is unscripted; the object then sets the slots it scripts.
template <class Face, class Layout, std::size_t... Slot>
typename Face::Vtbl unscripted_table(std::index_sequence<Slot...>) {
    using Stub = HRESULT(STDMETHODCALLTYPE*)(void*);
    // Proves that the table is nothing but pointer-sized slots, three for IUnknown and one for
    // each stub. The copy below would otherwise leave part of the table unset or shift the
    // methods.
    static_assert(sizeof(typename Face::Vtbl) == sizeof(Stub) * (sizeof...(Slot) + 3));
    // The three IUnknown slots stay null here, so each table() has to fill them before an object
    // is used. The stubs declare just the object pointer and ignore further arguments, which
    // relies on a calling convention where the caller clears the arguments, as on x64.
    const Stub slots[] = {nullptr, nullptr, nullptr, &unscripted<Layout, Slot + 3>...};
    typename Face::Vtbl table;
    // The slots have different function types, so they are filled as raw bytes instead of one
    // assignment for each member.
    std::memcpy(static_cast<void*>(&table), slots, sizeof table);
    return table;
}
// Works out the number of stubs from the table's size: with 8-byte pointers, a table of 80 bytes
// has 10 slots, and the 7 after IUnknown get a stub.
template <class Face, class Layout>
typename Face::Vtbl unscripted_table() {
    return unscripted_table<Face, Layout>(std::make_index_sequence<sizeof(typename Face::Vtbl) / sizeof(void*) - 3>());
}

// Pairs a layout's slot list with the interface's name as text, which unscripted() puts in front
// of the method name. `slots` is a reference, so the declared list is not copied.
#define QUILL_STAND_IN_NAMED(Interface)                                 \
    struct Interface##Named {                                           \
        static constexpr std::string_view name = #Interface;           \
        static constexpr auto& slots = wv::layout::Interface::slots;    \
    };
// For the controller and the settings the newest interface is named, since its table covers the
// older ones. A stub there is therefore recorded under "ICoreWebView2Controller2." even when
// called through the older interface, while the scripted slots write their own prefix.
QUILL_STAND_IN_NAMED(ICoreWebView2Environment)
QUILL_STAND_IN_NAMED(ICoreWebView2Controller2)
QUILL_STAND_IN_NAMED(ICoreWebView2)
QUILL_STAND_IN_NAMED(ICoreWebView2Settings3)
QUILL_STAND_IN_NAMED(ICoreWebView2NavigationStartingEventArgs)
QUILL_STAND_IN_NAMED(ICoreWebView2NewWindowRequestedEventArgs)
QUILL_STAND_IN_NAMED(ICoreWebView2WebMessageReceivedEventArgs)
QUILL_STAND_IN_NAMED(ICoreWebView2WebResourceRequestedEventArgs)
QUILL_STAND_IN_NAMED(ICoreWebView2WebResourceRequest)
QUILL_STAND_IN_NAMED(ICoreWebView2WebResourceResponse)

std::string number(long long value) { return std::to_string(value); }
// Eight digits with leading zeros, so that a code always has the same text to compare: E_FAIL
// becomes "0x80004005". With the prefix and the final NUL that is 11 characters.
std::string hresult(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// Calls one of the shell's handlers as the runtime does: counted as running, its answer recorded
// when it fails.
template <class Handler, class... Args>
void invoke(const std::string& what, Handler* handler, Args... args) {
    // Raised just for the duration of the call, so code that asks quill_stand_in_handler_depth
    // from inside a handler sees at least 1. It is a count and not a flag because a handler that
    // runs a message loop can cause another handler to start within it, giving 2.
    ++state().depth;
    const HRESULT result = handler->lpVtbl->Invoke(handler, args...);
    --state().depth;
    // A failed answer is noted and nothing else happens: the event goes on to the next handler as
    // if this one had succeeded.
    if (FAILED(result)) record("handler of " + what + " answered " + hresult(result));
}

// ---- web resource response ------------------------------------------------------------------------

struct Response : Object<Response, wv::ICoreWebView2WebResourceResponse> {
    using Face = wv::ICoreWebView2WebResourceResponse;
    // Keeps the shell's stream alive after the handler has returned, since body() reads it later.
    // It can be empty, for a response without content.
    Held<IStream> content;
    INT32 status;
    std::wstring reason;
    std::wstring headers;

    Response(IStream* body, INT32 code, std::wstring phrase, std::wstring header_lines)
        : Object(&table()), content(body), status(code), reason(std::move(phrase)), headers(std::move(header_lines)) {}

    static const Face::Vtbl& table() {
        // Built on the first call and then shared by all responses. Its address also serves as
        // their mark: ResourceArgs compares it in put_Response to recognise a Response.
        static const Face::Vtbl t = [] {
            auto v = unscripted_table<Face, ICoreWebView2WebResourceResponseNamed>();
            v.QueryInterface = [](Face* f, REFIID riid, void** out) {
                return answer(f, riid, out, [](REFIID id) { return IsEqualIID(id, Face::iid) != 0; });
            };
            v.AddRef = &add_ref;
            v.Release = &release;
            v.get_StatusCode = [](Face* f, INT32* code) {
                *code = self(f)->status;
                return S_OK;
            };
            v.get_ReasonPhrase = [](Face* f, LPWSTR* phrase) { return task_copy(self(f)->reason, phrase); };
            v.get_Content = [](Face* f, IStream** body) {
                *body = self(f)->content.get();
                // A getter in COM gives its caller a reference. A response without content answers
                // S_OK with a null stream.
                if (*body != nullptr) (*body)->AddRef();
                return S_OK;
            };
            return v;
        }();
        return t;
    }

    // Reads the whole stream into memory. A response without a stream gives an empty text, and a
    // read that fails midway gives what was read up to then.
    std::string body() const {
        std::string bytes;
        IStream* stream = content.get();
        if (stream == nullptr) return bytes;
        LARGE_INTEGER start{};
        // The position may be anywhere, for example at the end after the shell wrote its bytes, so
        // reading starts again from the beginning.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        char buffer[65536];
        for (;;) {
            ULONG got = 0;
            // A short read does not end the loop, because streams may deliver less than asked for.
            // The end is a successful read of zero bytes: a body of 70000 bytes read in full
            // pieces takes 65536, then 4464, then 0.
            if (FAILED(stream->Read(buffer, sizeof buffer, &got)) || got == 0) break;
            bytes.append(buffer, got);
        }
        return bytes;
    }
};

// ---- event arguments --------------------------------------------------------------------------------

struct NavigationArgs : Object<NavigationArgs, wv::ICoreWebView2NavigationStartingEventArgs> {
    using Face = wv::ICoreWebView2NavigationStartingEventArgs;
    std::wstring uri;
    // Shared by all handlers of one navigation, so the last value put decides: a later handler can
    // take back an earlier one's cancel.
    BOOL cancel = FALSE;
    explicit NavigationArgs(std::wstring address) : Object(&table()), uri(std::move(address)) {}
    static const Face::Vtbl& table() {
        static const Face::Vtbl t = [] {
            auto v = unscripted_table<Face, ICoreWebView2NavigationStartingEventArgsNamed>();
            v.QueryInterface = [](Face* f, REFIID riid, void** out) {
                return answer(f, riid, out, [](REFIID id) { return IsEqualIID(id, Face::iid) != 0; });
            };
            v.AddRef = &add_ref;
            v.Release = &release;
            v.get_Uri = [](Face* f, LPWSTR* out) { return task_copy(self(f)->uri, out); };
            // Fixed answers: every navigation here counts as started by the user and, below, as
            // not redirected, whether it came from the shell or from an act.
            v.get_IsUserInitiated = [](Face*, BOOL* out) {
                *out = TRUE;
                return S_OK;
            };
            v.get_IsRedirected = [](Face*, BOOL* out) {
                *out = FALSE;
                return S_OK;
            };
            v.get_Cancel = [](Face* f, BOOL* out) {
                *out = self(f)->cancel;
                return S_OK;
            };
            v.put_Cancel = [](Face* f, BOOL cancel) {
                // Recorded even when the value does not change, so the record shows what the
                // handler asked for. navigate() reads the stored value after the last handler.
                record("ICoreWebView2NavigationStartingEventArgs.put_Cancel " + number(cancel));
                self(f)->cancel = cancel;
                return S_OK;
            };
            // The same id for every navigation, so a handler cannot tell two navigations apart by
            // it.
            v.get_NavigationId = [](Face*, UINT64* out) {
                *out = 1;
                return S_OK;
            };
            return v;
        }();
        return t;
    }
};

struct NewWindowArgs : Object<NewWindowArgs, wv::ICoreWebView2NewWindowRequestedEventArgs> {
    using Face = wv::ICoreWebView2NewWindowRequestedEventArgs;
    std::wstring uri;
    BOOL handled = FALSE;
    // Only whether a window was given is kept. The pointer itself is neither stored nor
    // referenced.
    bool new_window = false;
    explicit NewWindowArgs(std::wstring address) : Object(&table()), uri(std::move(address)) {}
    static const Face::Vtbl& table() {
        static const Face::Vtbl t = [] {
            auto v = unscripted_table<Face, ICoreWebView2NewWindowRequestedEventArgsNamed>();
            v.QueryInterface = [](Face* f, REFIID riid, void** out) {
                return answer(f, riid, out, [](REFIID id) { return IsEqualIID(id, Face::iid) != 0; });
            };
            v.AddRef = &add_ref;
            v.Release = &release;
            v.get_Uri = [](Face* f, LPWSTR* out) { return task_copy(self(f)->uri, out); };
            v.put_NewWindow = [](Face* f, wv::ICoreWebView2* window) {
                record("ICoreWebView2NewWindowRequestedEventArgs.put_NewWindow");
                // Giving null puts this back to false, so a later handler can undo an earlier
                // one's window.
                self(f)->new_window = window != nullptr;
                return S_OK;
            };
            v.put_Handled = [](Face* f, BOOL handled) {
                // Stored for the event's record in new_window(); no window is opened or suppressed
                // as a result.
                record("ICoreWebView2NewWindowRequestedEventArgs.put_Handled " + number(handled));
                self(f)->handled = handled;
                return S_OK;
            };
            v.get_Handled = [](Face* f, BOOL* out) {
                *out = self(f)->handled;
                return S_OK;
            };
            v.get_IsUserInitiated = [](Face*, BOOL* out) {
                *out = TRUE;
                return S_OK;
            };
            return v;
        }();
        return t;
    }
};

struct MessageArgs : Object<MessageArgs, wv::ICoreWebView2WebMessageReceivedEventArgs> {
    using Face = wv::ICoreWebView2WebMessageReceivedEventArgs;
    // The sender's address as the act gave it. It is not compared with the address the view last
    // navigated to, so a test can post as if from a foreign page.
    std::wstring source;
    std::wstring text;
    MessageArgs(std::wstring from, std::wstring message) : Object(&table()), source(std::move(from)), text(std::move(message)) {}
    static const Face::Vtbl& table() {
        static const Face::Vtbl t = [] {
            auto v = unscripted_table<Face, ICoreWebView2WebMessageReceivedEventArgsNamed>();
            v.QueryInterface = [](Face* f, REFIID riid, void** out) {
                return answer(f, riid, out, [](REFIID id) { return IsEqualIID(id, Face::iid) != 0; });
            };
            v.AddRef = &add_ref;
            v.Release = &release;
            v.get_Source = [](Face* f, LPWSTR* out) { return task_copy(self(f)->source, out); };
            // The page's bridge posts a JS string: as JSON that is the string quoted.
            v.get_WebMessageAsJson = [](Face* f, LPWSTR* out) {
                // The message is wrapped as one JSON string even when it holds JSON itself:
                // {"a":1} comes out as "{\"a\":1}", and a reader has to parse twice.
                // TryGetWebMessageAsString gives the inner text as it stands.
                return task_copy(wide(Json(utf8(self(f)->text)).dump()), out);
            };
            // Every message here is a string, so there is no branch for a message of another kind.
            v.TryGetWebMessageAsString = [](Face* f, LPWSTR* out) { return task_copy(self(f)->text, out); };
            return v;
        }();
        return t;
    }
};

// What a resource handler sees of the request. It has its own copy of the address, so it stays
// usable if the shell keeps it longer than the event's arguments.
struct Request : Object<Request, wv::ICoreWebView2WebResourceRequest> {
    using Face = wv::ICoreWebView2WebResourceRequest;
    std::wstring uri;
    explicit Request(std::wstring address) : Object(&table()), uri(std::move(address)) {}
    static const Face::Vtbl& table() {
        static const Face::Vtbl t = [] {
            auto v = unscripted_table<Face, ICoreWebView2WebResourceRequestNamed>();
            v.QueryInterface = [](Face* f, REFIID riid, void** out) {
                return answer(f, riid, out, [](REFIID id) { return IsEqualIID(id, Face::iid) != 0; });
            };
            v.AddRef = &add_ref;
            v.Release = &release;
            v.get_Uri = [](Face* f, LPWSTR* out) { return task_copy(self(f)->uri, out); };
            // Each request is a plain GET; an act has no way to ask for another method.
            v.get_Method = [](Face*, LPWSTR* out) { return task_copy(L"GET", out); };
            return v;
        }();
        return t;
    }
};

struct ResourceArgs : Object<ResourceArgs, wv::ICoreWebView2WebResourceRequestedEventArgs> {
    using Face = wv::ICoreWebView2WebResourceRequestedEventArgs;
    std::wstring uri;
    Response* response = nullptr;  // one reference, when the shell answered
    explicit ResourceArgs(std::wstring address) : Object(&table()), uri(std::move(address)) {}
    // Gives back the reference taken in put_Response. If the shell has let go of the response by
    // then, this frees it together with its hold on the content stream.
    ~ResourceArgs() {
        if (response != nullptr) Response::release(response->face());
    }
    static const Face::Vtbl& table() {
        static const Face::Vtbl t = [] {
            auto v = unscripted_table<Face, ICoreWebView2WebResourceRequestedEventArgsNamed>();
            v.QueryInterface = [](Face* f, REFIID riid, void** out) {
                return answer(f, riid, out, [](REFIID id) { return IsEqualIID(id, Face::iid) != 0; });
            };
            v.AddRef = &add_ref;
            v.Release = &release;
            // Makes a new Request on every call and hands its first reference to the caller.
            // Asking twice gives two objects, and each has to be released or `live` stays up.
            v.get_Request = [](Face* f, wv::ICoreWebView2WebResourceRequest** out) {
                *out = (new Request(self(f)->uri))->face();
                return S_OK;
            };
            v.put_Response = [](Face* f, wv::ICoreWebView2WebResourceResponse* given) {
                // Only responses the environment made are taken, as the runtime does.
                if (given == nullptr || given->lpVtbl != &Response::table()) return E_INVALIDARG;
                // The table check above is also what makes the cast to Response below valid: an
                // object with another table would have a different layout behind the same pointer.
                ResourceArgs* args = self(f);
                // A second answer replaces the first, so the last handler to answer wins. The
                // caller's own reference keeps `given` alive here even when it is the response
                // already stored.
                if (args->response != nullptr) Response::release(args->response->face());
                // The arguments need their own reference, because the handler usually releases its
                // response before returning and request() reads it afterwards.
                Response::add_ref(given);
                args->response = Response::self(given);
                return S_OK;
            };
            v.get_ResourceContext = [](Face*, INT32* out) {
                *out = wv::kWebResourceContextAll;
                return S_OK;
            };
            return v;
        }();
        return t;
    }
};

// ---- settings ------------------------------------------------------------------------------------------

struct Settings : Object<Settings, wv::ICoreWebView2Settings3> {
    using Face = wv::ICoreWebView2Settings3;
    // The order is shared with `names` in put(), which is indexed by these values: Zoom is 7 and
    // names[7] is "put_IsZoomControlEnabled". A new flag goes before kFlags, which is the count,
    // and needs its entry in both arrays.
    enum Flag { Script, WebMessage, ScriptDialogs, StatusBar, DevTools, ContextMenus, HostObjects, Zoom, ErrorPage, Accelerators, kFlags };
    // Everything starts switched on, so a feature counts as off only if the shell turned it off.
    // An entry left out here would start as FALSE.
    BOOL flags[kFlags] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
    Settings() : Object(&table()) {}

    // One function for each flag, because a table slot is a bare function pointer and has nowhere
    // else to carry which flag it serves. Reads are not recorded; writes are.
    template <Flag F>
    static HRESULT STDMETHODCALLTYPE get(Face* f, BOOL* out) {
        *out = self(f)->flags[F];
        return S_OK;
    }
    template <Flag F>
    static HRESULT STDMETHODCALLTYPE put(Face* f, BOOL value) {
        static constexpr const char* names[] = {
            "put_IsScriptEnabled",        "put_IsWebMessageEnabled",           "put_AreDefaultScriptDialogsEnabled",
            "put_IsStatusBarEnabled",     "put_AreDevToolsEnabled",            "put_AreDefaultContextMenusEnabled",
            "put_AreHostObjectsAllowed",  "put_IsZoomControlEnabled",          "put_IsBuiltInErrorPageEnabled",
            "put_AreBrowserAcceleratorKeysEnabled"};
        // Written under the first interface's name for every flag, including those that need a
        // newer one. Turning zoom off gives "ICoreWebView2Settings.put_IsZoomControlEnabled 0".
        record(std::string("ICoreWebView2Settings.") + names[F] + " " + number(value));
        self(f)->flags[F] = value;
        return S_OK;
    }

    static const Face::Vtbl& table() {
        static const Face::Vtbl t = [] {
            auto v = unscripted_table<Face, ICoreWebView2Settings3Named>();
            v.QueryInterface = [](Face* f, REFIID riid, void** out) {
                return answer(f, riid, out, [](REFIID id) {
                    // The first settings interface is there on old and new runtimes alike, so it
                    // is accepted before the script is looked at.
                    if (IsEqualIID(id, wv::ICoreWebView2Settings::iid)) return true;
                    // An older runtime has only the first settings interface.
                    const bool newer = IsEqualIID(id, wv::ICoreWebView2Settings2::iid) || IsEqualIID(id, Face::iid);
                    // Read at the time of the query, so one settings object can refuse the newer
                    // interfaces under one script and grant them under the next.
                    return newer && !state().script.old_runtime;
                });
            };
            v.AddRef = &add_ref;
            v.Release = &release;
            v.get_IsScriptEnabled = &get<Script>;
            v.put_IsScriptEnabled = &put<Script>;
            v.get_IsWebMessageEnabled = &get<WebMessage>;
            v.put_IsWebMessageEnabled = &put<WebMessage>;
            v.get_AreDefaultScriptDialogsEnabled = &get<ScriptDialogs>;
            v.put_AreDefaultScriptDialogsEnabled = &put<ScriptDialogs>;
            v.get_IsStatusBarEnabled = &get<StatusBar>;
            v.put_IsStatusBarEnabled = &put<StatusBar>;
            v.get_AreDevToolsEnabled = &get<DevTools>;
            v.put_AreDevToolsEnabled = &put<DevTools>;
            v.get_AreDefaultContextMenusEnabled = &get<ContextMenus>;
            v.put_AreDefaultContextMenusEnabled = &put<ContextMenus>;
            v.get_AreHostObjectsAllowed = &get<HostObjects>;
            v.put_AreHostObjectsAllowed = &put<HostObjects>;
            v.get_IsZoomControlEnabled = &get<Zoom>;
            v.put_IsZoomControlEnabled = &put<Zoom>;
            v.get_IsBuiltInErrorPageEnabled = &get<ErrorPage>;
            v.put_IsBuiltInErrorPageEnabled = &put<ErrorPage>;
            // This slot is filled in the old runtime's case too. What hides it there is the
            // refused QueryInterface, not the table.
            v.get_AreBrowserAcceleratorKeysEnabled = &get<Accelerators>;
            v.put_AreBrowserAcceleratorKeysEnabled = &put<Accelerators>;
            return v;
        }();
        return t;
    }
};

// ---- web view --------------------------------------------------------------------------------------------

struct Environment;

// The source of the events. The shell registers handlers and filters here, and navigate(),
// request(), message() and new_window() raise the events by calling the handlers in the order they
// were added. Those four run from queued work, with a reference held by the code that queued or
// runs them.
struct WebView : Object<WebView, wv::ICoreWebView2> {
    using Face = wv::ICoreWebView2;
    template <class Handler>
    struct Registration {
        // Handed back to the shell on registration and the only key for removal; the handler's
        // pointer is not compared.
        std::int64_t token;
        Held<Handler> handler;
    };
    Settings* settings = new Settings;  // one reference
    std::vector<Registration<wv::ICoreWebView2NavigationStartingEventHandler>> navigation;
    std::vector<Registration<wv::ICoreWebView2WebMessageReceivedEventHandler>> messages;
    std::vector<Registration<wv::ICoreWebView2NewWindowRequestedEventHandler>> new_windows;
    std::vector<Registration<wv::ICoreWebView2WebResourceRequestedEventHandler>> resources;
    // Filters can only be added, and close() leaves them in place. With the handlers gone, a
    // request that still matches one is recorded as unanswered.
    std::vector<std::wstring> filters;
    // One counter for all four events, so no two registrations of a view share a token. It starts
    // at 1, so a token the shell never filled in, being zero, removes nothing.
    std::int64_t next_token = 1;
    bool closed = false;

    WebView() : Object(&table()) {}
    ~WebView() {
        close();
        Settings::release(settings->face());
    }
    // Dropping the registrations releases the shell's handlers, which breaks the cycle of a
    // handler that itself holds the view. It can run in the middle of an event, since the event
    // loops go over copies, and running it twice changes nothing.
    void close() {
        navigation.clear();
        messages.clear();
        new_windows.clear();
        resources.clear();
        closed = true;
    }

    // `Member` picks the list and is fixed at compile time, so one body serves all four events.
    // The wrappers in table() add the record of the call, which this does not write.
    template <auto Member, class Handler>
    static HRESULT STDMETHODCALLTYPE add_handler(Face* f, Handler* handler, wv::EventToken* token) {
        WebView* view = self(f);
        if (handler == nullptr || token == nullptr) return E_INVALIDARG;
        // Handlers get their numbers in order of registration across events: a navigation handler
        // added first gets 1, and a message handler added next gets 2.
        token->value = view->next_token++;
        (view->*Member).push_back({token->value, Held<Handler>(handler)});
        return S_OK;
    }
    template <auto Member>
    static HRESULT STDMETHODCALLTYPE remove_handler(Face* f, wv::EventToken token) {
        auto& list = self(f)->*Member;
        // An unknown or already removed token matches nothing and the answer is still S_OK.
        // Removals are not recorded.
        std::erase_if(list, [&](const auto& r) { return r.token == token.value; });
        return S_OK;
    }

    bool filtered(const std::wstring& uri) const {
        // A star counts only at the end, where the rest must be the start of the address: "abc*"
        // takes "abcd" but not "xabc", and "*" alone takes everything. Without it the whole
        // address must be equal, letter case included. With no filters nothing matches.
        for (const std::wstring& filter : filters) {
            if (filter.ends_with(L'*') ? uri.starts_with(std::wstring_view(filter).substr(0, filter.size() - 1)) : uri == filter) {
                return true;
            }
        }
        return false;
    }

    // What the runtime does when a document navigates: NavigationStarting, then the document's
    // request through the filter when nobody cancelled.
    void navigate(const std::wstring& uri) {
        auto* args = new NavigationArgs(uri);
        const auto handlers = navigation;  // a handler may remove itself meanwhile
        // Each copied registration holds its handler, so one that removes itself stays alive until
        // its call has returned. A handler removed by an earlier one in the same round is still
        // called this time. All are called even after one has cancelled.
        for (const auto& registration : handlers) {
            invoke("NavigationStarting", registration.handler.get(), face(), args->face());
        }
        // Read before the release below, which may destroy the arguments.
        const BOOL cancelled = args->cancel;
        NavigationArgs::release(args->face());
        // Comes after the handlers, so in the record it follows whatever they did, such as
        // "put_Cancel 1", and sums up the outcome.
        record("event NavigationStarting " + utf8(uri) + " cancelled=" + number(cancelled));
        // `closed` is looked at again because a handler may have closed the controller during the
        // event; the document is then not asked for.
        if (!cancelled && !closed) request(uri);
    }

    void request(const std::wstring& uri) {
        // Without a matching filter the handlers are not called at all. The record line lets a
        // test see that the address would have gone past the shell.
        if (!filtered(uri)) {
            record("event WebResourceRequested " + utf8(uri) + " (no filter: the network's)");
            return;
        }
        auto* args = new ResourceArgs(uri);
        const auto handlers = resources;  // a handler may remove itself meanwhile
        for (const auto& registration : handlers) {
            invoke("WebResourceRequested", registration.handler.get(), face(), args->face());
        }
        if (args->response == nullptr) {
            record("event WebResourceRequested " + utf8(uri) + " unanswered");
        } else {
            // The response is borrowed from the arguments, which hold a reference to it, so
            // everything needed is read before they are released at the end.
            const Response& response = *args->response;
            const std::string body = response.body();
            static constexpr char kHex[] = "0123456789abcdef";
            std::string hex;
            hex.reserve(body.size() * 2);
            // The byte has to be unsigned: as a signed char, 0xAF would be negative and index
            // before the table. Here it gives 'a' from the upper half and 'f' from the lower. Hex
            // is used because a body may hold bytes that are not valid text in JSON.
            for (const unsigned char c : body) {
                hex += kHex[c >> 4];
                hex += kHex[c & 15];
            }
            state().responses.push_back(Json{{"uri", utf8(uri)},
                                             {"status", response.status},
                                             {"reason", utf8(response.reason)},
                                             {"headers", utf8(response.headers)},
                                             {"body_hex", std::move(hex)}});
            record("event WebResourceRequested " + utf8(uri) + " status=" + number(response.status));
        }
        // Comes last because it may free the response together with the arguments. A shell that
        // still holds a reference to the response keeps it alive, and `live` shows it.
        ResourceArgs::release(args->face());
    }

    // The message text itself is not recorded, only its sender; what the shell made of it shows in
    // the calls, scripts and posted messages that follow. After close() there are no handlers, and
    // just the record line is written.
    void message(const std::wstring& source, const std::wstring& text) {
        auto* args = new MessageArgs(source, text);
        const auto handlers = messages;  // a handler may remove itself meanwhile
        for (const auto& registration : handlers) {
            invoke("WebMessageReceived", registration.handler.get(), face(), args->face());
        }
        MessageArgs::release(args->face());
        record("event WebMessageReceived " + utf8(source));
    }

    void new_window(const std::wstring& uri) {
        auto* args = new NewWindowArgs(uri);
        const auto handlers = new_windows;  // a handler may remove itself meanwhile
        for (const auto& registration : handlers) {
            invoke("NewWindowRequested", registration.handler.get(), face(), args->face());
        }
        // Built before the release, while the arguments still exist. A shell that blocks the
        // window and opens nothing gives "handled=1 new_window=0".
        record("event NewWindowRequested " + utf8(uri) + " handled=" + number(args->handled) +
               " new_window=" + number(args->new_window));
        NewWindowArgs::release(args->face());
    }

    // Defined further down because its slots use complete_later, which is declared after this
    // type.
    static const Face::Vtbl& table();
};

// Runs a completion handler later, as the runtime does, holding it until then.
template <class Handler, class... Args>
void complete_later(const std::string& what, Handler* handler, Args... args) {
    // The shell may pass no handler when it does not care about the result; the call has then been
    // recorded and nothing is queued.
    if (handler == nullptr) return;
    // The arguments are kept by value until the work runs, but a pointer among them is copied as a
    // pointer. What it points to must still be there then, as the string literals passed by the
    // callers below are.
    later([what, held = Held<Handler>(handler), args...] { invoke(what, held.get(), args...); });
}

const WebView::Face::Vtbl& WebView::table() {
    static const Face::Vtbl t = [] {
        auto v = unscripted_table<Face, ICoreWebView2Named>();
        v.QueryInterface = [](Face* f, REFIID riid, void** out) {
            return answer(f, riid, out, [](REFIID id) { return IsEqualIID(id, Face::iid) != 0; });
        };
        v.AddRef = &add_ref;
        v.Release = &release;
        v.get_Settings = [](Face* f, wv::ICoreWebView2Settings** out) {
            record("ICoreWebView2.get_Settings");
            Settings* settings = self(f)->settings;
            // Every call hands out the same settings object with one more reference, so what the
            // shell sets through one pointer shows through another.
            Settings::add_ref(settings->face());
            *out = reinterpret_cast<wv::ICoreWebView2Settings*>(settings->face());
            return S_OK;
        };
        v.Navigate = [](Face* f, LPCWSTR uri) {
            record("ICoreWebView2.Navigate " + utf8(uri));
            WebView* view = self(f);
            // The queued navigation uses the view after this call has returned, when the shell may
            // have released it. The matching release is the last thing the queued work does.
            add_ref(f);
            // The address is copied because the caller's text need only last for this call.
            // Navigate therefore answers S_OK before NavigationStarting is raised, and a cancel
            // never shows in its result.
            later([view, address = std::wstring(uri)] {
                view->navigate(address);
                release(view->face());
            });
            return S_OK;
        };
        v.add_NavigationStarting = [](Face* f, wv::ICoreWebView2NavigationStartingEventHandler* h, wv::EventToken* token) {
            record("ICoreWebView2.add_NavigationStarting");
            return add_handler<&WebView::navigation>(f, h, token);
        };
        v.remove_NavigationStarting = &remove_handler<&WebView::navigation>;
        v.add_WebMessageReceived = [](Face* f, wv::ICoreWebView2WebMessageReceivedEventHandler* h, wv::EventToken* token) {
            record("ICoreWebView2.add_WebMessageReceived");
            return add_handler<&WebView::messages>(f, h, token);
        };
        v.remove_WebMessageReceived = &remove_handler<&WebView::messages>;
        v.add_NewWindowRequested = [](Face* f, wv::ICoreWebView2NewWindowRequestedEventHandler* h, wv::EventToken* token) {
            record("ICoreWebView2.add_NewWindowRequested");
            return add_handler<&WebView::new_windows>(f, h, token);
        };
        v.remove_NewWindowRequested = &remove_handler<&WebView::new_windows>;
        v.add_WebResourceRequested = [](Face* f, wv::ICoreWebView2WebResourceRequestedEventHandler* h, wv::EventToken* token) {
            record("ICoreWebView2.add_WebResourceRequested");
            return add_handler<&WebView::resources>(f, h, token);
        };
        v.remove_WebResourceRequested = &remove_handler<&WebView::resources>;
        // The resource context is recorded but plays no part in matching; filtered() looks at the
        // address alone.
        v.AddWebResourceRequestedFilter = [](Face* f, LPCWSTR uri, INT32 context) {
            record("ICoreWebView2.AddWebResourceRequestedFilter " + utf8(uri) + " " + number(context));
            self(f)->filters.emplace_back(uri);
            return S_OK;
        };
        // The script is kept as text and never run. Each one is reported to its handler with the
        // same id, "1".
        v.AddScriptToExecuteOnDocumentCreated = [](Face*, LPCWSTR script,
                                                   wv::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) {
            record("ICoreWebView2.AddScriptToExecuteOnDocumentCreated");
            state().document_scripts.push_back(utf8(script));
            complete_later("AddScriptToExecuteOnDocumentCreated", h, S_OK, static_cast<LPCWSTR>(L"1"));
            return S_OK;
        };
        // Nothing is evaluated: the text is kept for the test, and the handler later gets "null",
        // the JSON for a script without a result, with S_OK.
        v.ExecuteScript = [](Face*, LPCWSTR script, wv::ICoreWebView2ExecuteScriptCompletedHandler* h) {
            record("ICoreWebView2.ExecuteScript");
            state().scripts.push_back(utf8(script));
            complete_later("ExecuteScript", h, S_OK, static_cast<LPCWSTR>(L"null"));
            return S_OK;
        };
        // Both ways of posting add to the same list, in the order of the calls. Which of the two
        // was used can be told only from the recorded calls.
        v.PostWebMessageAsJson = [](Face*, LPCWSTR text) {
            record("ICoreWebView2.PostWebMessageAsJson");
            state().posted.push_back(utf8(text));
            return S_OK;
        };
        v.PostWebMessageAsString = [](Face*, LPCWSTR text) {
            record("ICoreWebView2.PostWebMessageAsString");
            state().posted.push_back(utf8(text));
            return S_OK;
        };
        return v;
    }();
    return t;
}

// ---- controller --------------------------------------------------------------------------------------------

struct Controller;
// The controller the page's acts reach (the last one made), without a reference of its own.
Controller*& current_controller() {
    // A plain pointer that must not outlive its controller, so ~Controller clears it. Making
    // another controller overwrites it, and configure sets it to null.
    static Controller* controller = nullptr;
    return controller;
}

struct Controller : Object<Controller, wv::ICoreWebView2Controller2> {
    using Face = wv::ICoreWebView2Controller2;
    // Made together with the controller and released with it, but the shell may hold its own
    // reference, in which case the view lives on after the controller.
    WebView* view = new WebView;  // one reference
    HWND parent;
    // Starts hidden, so the shell has to show it. Visibility, bounds and zoom are just stored and
    // read back; the parent window is not touched.
    BOOL visible = FALSE;
    RECT bounds{};
    double zoom = 1.0;
    wv::WebViewColor background{255, 255, 255, 255};
    bool closed = false;

    explicit Controller(HWND window) : Object(&table()), parent(window) {}
    ~Controller() {
        // The comparison matters when a newer controller already exists: destroying the older one
        // must not cut the acts off from the newer.
        if (current_controller() == this) current_controller() = nullptr;
        WebView::release(view->face());
    }

    static std::string rect(const RECT& r) {
        return number(r.left) + " " + number(r.top) + " " + number(r.right) + " " + number(r.bottom);
    }

    static const Face::Vtbl& table() {
        static const Face::Vtbl t = [] {
            auto v = unscripted_table<Face, ICoreWebView2Controller2Named>();
            v.QueryInterface = [](Face* f, REFIID riid, void** out) {
                return answer(f, riid, out, [](REFIID id) {
                    if (IsEqualIID(id, wv::ICoreWebView2Controller::iid)) return true;
                    // On an old runtime this refusal is how the shell finds out that it cannot set
                    // the background colour through the controller.
                    return IsEqualIID(id, Face::iid) && !state().script.old_runtime;
                });
            };
            v.AddRef = &add_ref;
            v.Release = &release;
            v.get_IsVisible = [](Face* f, BOOL* out) {
                *out = self(f)->visible;
                return S_OK;
            };
            v.put_IsVisible = [](Face* f, BOOL visible) {
                record("ICoreWebView2Controller.put_IsVisible " + number(visible));
                self(f)->visible = visible;
                return S_OK;
            };
            v.get_Bounds = [](Face* f, RECT* out) {
                *out = self(f)->bounds;
                return S_OK;
            };
            v.put_Bounds = [](Face* f, RECT bounds) {
                record("ICoreWebView2Controller.put_Bounds " + rect(bounds));
                self(f)->bounds = bounds;
                return S_OK;
            };
            v.get_ZoomFactor = [](Face* f, double* out) {
                *out = self(f)->zoom;
                return S_OK;
            };
            v.put_ZoomFactor = [](Face* f, double zoom) {
                // The "%g" form drops trailing zeros, so 1.0 is recorded as "1" and 1.25 as
                // "1.25".
                char text[32];
                std::snprintf(text, sizeof text, "%g", zoom);
                record(std::string("ICoreWebView2Controller.put_ZoomFactor ") + text);
                self(f)->zoom = zoom;
                return S_OK;
            };
            v.MoveFocus = [](Face*, INT32 reason) {
                record("ICoreWebView2Controller.MoveFocus " + number(reason));
                return S_OK;
            };
            v.get_ParentWindow = [](Face* f, HWND* out) {
                *out = self(f)->parent;
                return S_OK;
            };
            v.NotifyParentWindowPositionChanged = [](Face*) {
                record("ICoreWebView2Controller.NotifyParentWindowPositionChanged");
                return S_OK;
            };
            v.Close = [](Face* f) {
                record("ICoreWebView2Controller.Close");
                Controller* controller = self(f);
                // The object itself stays until its last reference is released. From here on acts
                // are refused and get_CoreWebView2 fails, while the plain getters and setters
                // still answer.
                controller->closed = true;
                controller->view->close();  // the runtime lets go of the shell's handlers
                return S_OK;
            };
            v.get_CoreWebView2 = [](Face* f, wv::ICoreWebView2** out) {
                record("ICoreWebView2Controller.get_CoreWebView2");
                Controller* controller = self(f);
                // The call is recorded first, so an attempt to reach the view after Close can be
                // seen even though it fails.
                if (controller->closed) return E_UNEXPECTED;
                WebView::add_ref(controller->view->face());
                *out = controller->view->face();
                return S_OK;
            };
            v.get_DefaultBackgroundColor = [](Face* f, wv::WebViewColor* out) {
                *out = self(f)->background;
                return S_OK;
            };
            v.put_DefaultBackgroundColor = [](Face* f, wv::WebViewColor color) {
                // Written in the order alpha, red, green, blue, and before the check, so a refused
                // colour is recorded too: an alpha of 128 appears in the calls, is answered with
                // E_INVALIDARG and leaves the earlier colour in place.
                record("ICoreWebView2Controller2.put_DefaultBackgroundColor " + number(color.a) + " " + number(color.r) + " " +
                       number(color.g) + " " + number(color.b));
                // Only fully transparent or fully opaque, as the runtime accepts.
                if (color.a != 0 && color.a != 255) return E_INVALIDARG;
                self(f)->background = color;
                return S_OK;
            };
            return v;
        }();
        return t;
    }
};


// ---- environment ------------------------------------------------------------------------------------------

struct Environment : Object<Environment, wv::ICoreWebView2Environment> {
    using Face = wv::ICoreWebView2Environment;
    Environment() : Object(&table()) {}
    static const Face::Vtbl& table() {
        static const Face::Vtbl t = [] {
            auto v = unscripted_table<Face, ICoreWebView2EnvironmentNamed>();
            v.QueryInterface = [](Face* f, REFIID riid, void** out) {
                return answer(f, riid, out, [](REFIID id) { return IsEqualIID(id, Face::iid) != 0; });
            };
            v.AddRef = &add_ref;
            v.Release = &release;
            v.CreateCoreWebView2Controller = [](Face* f, HWND parent,
                                                wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
                // The handle's value differs from run to run, so the record says only whether it
                // was a window at the time of the call.
                record(std::string("ICoreWebView2Environment.CreateCoreWebView2Controller ") +
                       (IsWindow(parent) ? "window" : "no window"));
                if (handler == nullptr) return E_INVALIDARG;
                // Keeps the environment alive until the queued work has run, even if the shell
                // releases it right after asking. Both branches below reach the matching release.
                add_ref(f);
                later([f, parent, held = Held(handler)] {
                    // Looked up when the work runs, not when it was queued, so a script set in
                    // between applies.
                    if (state().script.fail_controller) {
                        invoke("CreateCoreWebView2Controller", held.get(), E_FAIL, static_cast<wv::ICoreWebView2Controller*>(nullptr));
                    } else {
                        auto* controller = new Controller(parent);
                        // Set before the handler runs, so that an act carried out while the
                        // handler is still busy finds this controller.
                        current_controller() = controller;
                        invoke("CreateCoreWebView2Controller", held.get(), S_OK,
                               reinterpret_cast<wv::ICoreWebView2Controller*>(controller->face()));
                        // Gives up the creating reference. A shell that wants the controller must
                        // have taken its own inside the handler; otherwise it is destroyed here
                        // and the current pointer is cleared with it.
                        Controller::release(controller->face());
                    }
                    release(f);
                });
                return S_OK;
            };
            v.CreateWebResourceResponse = [](Face*, IStream* content, INT32 status, LPCWSTR reason, LPCWSTR headers,
                                             wv::ICoreWebView2WebResourceResponse** out) {
                record("ICoreWebView2Environment.CreateWebResourceResponse " + number(status));
                if (out == nullptr) return E_POINTER;
                *out = (new Response(content, status, reason != nullptr ? reason : L"", headers != nullptr ? headers : L""))->face();
                // The caller owns the new response's single reference. A missing reason or header
                // text was turned into an empty one above, since a wide string cannot be built
                // from null. The status is taken as given, without a check.
                return S_OK;
            };
            return v;
        }();
        return t;
    }
};

using OptionGetter = decltype(wv::ICoreWebView2EnvironmentOptionsVtbl::get_Language);
// Takes the getter as a pointer to a table member, so that the text options with this signature
// share the same handling of failure and memory.
std::wstring option_text(wv::ICoreWebView2EnvironmentOptions* options, OptionGetter wv::ICoreWebView2EnvironmentOptionsVtbl::*getter) {
    LPWSTR text = nullptr;
    // A failed call and a null text both become "(none)". An empty text stays empty, so the two
    // cases can be told apart in the recorded options.
    if (FAILED((options->lpVtbl->*getter)(options, &text)) || text == nullptr) return L"(none)";
    // Copied first, because the next line frees the getter's text. It was handed over to the
    // caller, who has to free it with CoTaskMemFree.
    std::wstring copy(text);
    CoTaskMemFree(text);
    return copy;
}

}  // namespace
}  // namespace quill::stand_in

using namespace quill::stand_in;

// The runtime's creation entry point, as the shell calls it.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL flag, INT32 runtime_kind, LPCWSTR user_data_folder, IUnknown* options,
    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    record("CreateWebViewEnvironmentWithOptionsInternal " + number(flag) + " " + number(runtime_kind) + " " +
           utf8(user_data_folder != nullptr ? user_data_folder : L"(null)"));
    wchar_t background[64];
    // Read during the call and not in the queued work, so it shows what was set at the moment the
    // shell asked. The result is 0 for an unset or empty variable, and the needed size, 64 or
    // more, when the buffer is too small. Up to 63 characters are therefore recorded, and anything
    // else becomes null.
    const DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", background, 64);
    state().background_at_creation = length > 0 && length < 64 ? Json(utf8(background)) : Json(nullptr);
    // The options are read right away as well, so no reference to them is kept after the call.
    // With null options the recorded value stays as it was.
    if (options != nullptr) {
        wv::ICoreWebView2EnvironmentOptions* typed = nullptr;
        if (SUCCEEDED(options->QueryInterface(wv::ICoreWebView2EnvironmentOptions::iid, reinterpret_cast<void**>(&typed)))) {
            using Vtbl = wv::ICoreWebView2EnvironmentOptionsVtbl;
            state().options = Json{
                {"arguments", utf8(option_text(typed, &Vtbl::get_AdditionalBrowserArguments))},
                {"language", utf8(option_text(typed, &Vtbl::get_Language))},
                {"version", utf8(option_text(typed, &Vtbl::get_TargetCompatibleBrowserVersion))},
            };
            // Balances the reference that QueryInterface gave; the texts have been copied by now.
            typed->lpVtbl->Release(typed);
        } else {
            state().options = Json{{"error", "no ICoreWebView2EnvironmentOptions"}};
        }
    }
    // Checked after the recording, so a call without a handler still leaves its traces, but it
    // does not count as an attempt.
    if (handler == nullptr) return E_INVALIDARG;
    later([held = Held(handler)] {
        // Counted when the work runs. With fail_first_environment the first attempt reports E_FAIL
        // and the second succeeds, which lets a test follow the shell's retry. configure sets the
        // count back to 0.
        const int attempt = ++state().environment_attempts;
        if (state().script.fail_first_environment && attempt == 1) {
            invoke("CreateWebViewEnvironmentWithOptionsInternal", held.get(), E_FAIL, static_cast<wv::ICoreWebView2Environment*>(nullptr));
            return;
        }
        auto* environment = new Environment;
        invoke("CreateWebViewEnvironmentWithOptionsInternal", held.get(), S_OK, environment->face());
        // As with the controller, the shell keeps the environment only if it took a reference
        // inside its handler.
        Environment::release(environment->face());
    });
    return S_OK;
}

extern "C" __declspec(dllexport) void quill_stand_in_configure(const char* json) {
    State& s = state();
    // The last argument turns exceptions off for text that does not parse, so none is thrown by
    // the parser out of this C function.
    const Json script = Json::parse(json, nullptr, false);
    // A key left out means false, so an empty object gives a current runtime on which everything
    // succeeds. The values follow the order of Script's members.
    s.script = Script{script.value("old_runtime", false), script.value("fail_first_environment", false),
                      script.value("fail_controller", false)};
    // Only the records are emptied. `live`, `held`, `depth` and the queue are left alone, because
    // they count things that still exist and would go wrong when those are later released or run.
    s.calls.clear();
    s.responses = Json::array();
    s.scripts.clear();
    s.posted.clear();
    s.document_scripts.clear();
    s.background_at_creation = nullptr;
    s.options = Json::object();
    s.environment_attempts = 0;
    // Nothing is released, as the pointer owns no reference. Controllers made before this call are
    // simply no longer reached by acts.
    current_controller() = nullptr;
}

extern "C" __declspec(dllexport) void quill_stand_in_act(const char* json) {
    // Parsed before queueing, because the text belongs to the caller and may be gone when the work
    // runs.
    const Json act = Json::parse(json, nullptr, false);
    later([act] {
        // Looked up when the act runs, so a test can queue an act before the controller exists, as
        // long as the work that creates it comes earlier in the queue.
        Controller* controller = current_controller();
        if (controller == nullptr || controller->closed) {
            record("act without an open web view: " + act.dump());
            return;
        }
        WebView* view = controller->view;
        // A handler may close and release the controller during the event, which would take the
        // view with it. This reference keeps the view until the act is done.
        WebView::add_ref(view->face());
        const std::string what = act.value("do", "");
        // Goes straight to the view, as a page would. In contrast to the shell's own Navigate, no
        // "ICoreWebView2.Navigate" line is recorded, which keeps the two apart.
        if (what == "navigate") view->navigate(wide(act.value("uri", "")));
        else if (what == "request") view->request(wide(act.value("uri", "")));
        else if (what == "message") view->message(wide(act.value("source", "")), wide(act.value("json", "")));
        else if (what == "new_window") view->new_window(wide(act.value("uri", "")));
        else record("unknown act: " + act.dump());
        WebView::release(view->face());
    });
}

extern "C" __declspec(dllexport) std::size_t quill_stand_in_state(char* buffer, std::size_t capacity) {
    const State& s = state();
    const Json all{{"calls", s.calls},       {"responses", s.responses},
                   {"scripts", s.scripts},   {"posted", s.posted},
                   {"document_scripts", s.document_scripts},
                   {"background_at_creation", s.background_at_creation},
                   {"options", s.options},   {"live", s.live},
                   {"held", s.held},         {"pending", s.queue.size()}};
    // One line without indentation. Bytes that are not valid UTF-8 are replaced instead of raising
    // an exception, which must not cross into a caller with its own C++ runtime.
    const std::string text = all.dump(-1, ' ', false, Json::error_handler_t::replace);
    // All or nothing: a text of 10 bytes needs room for 11, so a capacity of 10 leaves the buffer
    // untouched and the answer 11 tells the caller what to provide. Asking with a null buffer
    // first is allowed, but the size can grow if more is recorded in between.
    if (buffer != nullptr && capacity > text.size()) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
    return text.size() + 1;
}

// Meant to be asked from code that a handler calls, since between events the answer is 0. A test
// can tell this way whether the shell did something inside a handler or waited until it had
// returned.
extern "C" __declspec(dllexport) int quill_stand_in_handler_depth() { return state().depth; }
