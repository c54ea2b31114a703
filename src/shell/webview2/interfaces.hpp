/*
 * Macro lists describe the function tables of COM objects, and the same lists are expanded twice:
 * first into structs of typed function pointers, then into constexpr arrays of method names and
 * slot numbers. Calls go through the structs, while the arrays end up in one table that a test can
 * walk. Static assertions in between pin chosen slots at compile time. A new interface therefore
 * needs a forward declaration, a list, a declaration with its IID, a slot array and a row in the
 * final table, and the last two are easy to forget because nothing fails to compile without them.
 */
#pragma once
// Our own declarations of the WebView2 COM interfaces the Windows shell uses, written from the
// WebView2 interface facts (IIDs, parents, slot order and parameters, cross-checked between several
// independent transcriptions of Microsoft's interface definition). No SDK header is used.
//
// Each interface is a C-style COM object: a pointer to a table with one function pointer per slot,
// in the runtime's order. Slots 0-2 are IUnknown's; every slot up to the last one the shell calls
// is declared, so that the calls land where the runtime has them. A derived interface repeats its
// parent's slots first. Interfaces the shell only passes along or never calls are typed IUnknown.
// The method lists below are the single source of both the tables and the declared layout that
// the interface test compares with the facts.

#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quill::shell::webview2 {

// WinRT's event token: one signed 64-bit field; add_X writes it, remove_X takes it by value.
struct EventToken {
    // Opaque to the shell: keep the value that add_X wrote and hand the same one to the matching
    // remove_X.
    std::int64_t value;
};
// The token travels by value, so its size is part of the calling convention. On x64 eight bytes
// fit in one register; a larger struct would be passed by address, and remove_X would read an
// address as the token.
static_assert(sizeof(EventToken) == 8);

// A 32-bit enum in the interfaces; 0 asks for every kind of resource.
inline constexpr INT32 kWebResourceContextAll = 0;

// The reason MoveFocus is given (a 32-bit enum): 0, focus moved by the program, not by Tab.
inline constexpr INT32 kMoveFocusProgrammatic = 0;

// A colour as the web view takes it: four bytes in the order alpha, red, green, blue, by value.
// Only alpha 0 (transparent) and 255 (opaque) are accepted.
struct WebViewColor {
    // Declaration order is memory order, so brace initialisation starts with alpha: opaque blue is
    // {255, 0, 0, 255} and opaque red is {255, 255, 0, 0}.
    BYTE a;
    BYTE r;
    BYTE g;
    BYTE b;
};
// Four single bytes leave no padding. The setter takes the struct by value, so a different size
// would change how the argument is passed.
static_assert(sizeof(WebViewColor) == 4);

// Declared ahead because the lists refer to one another: the environment takes a controller
// handler, whose Invoke takes a controller, which returns a web view. Pointers to incomplete types
// are enough for the function signatures, so the full declarations can follow in any order.
struct ICoreWebView2Environment;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2Controller;
struct ICoreWebView2Controller2;
struct ICoreWebView2;
struct ICoreWebView2Settings;
struct ICoreWebView2Settings2;
struct ICoreWebView2Settings3;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2Deferral;
struct ICoreWebView2EnvironmentOptions;

// Method lists: X(name, parameters...), in slot order; the comment is the slot.
#define QUILL_WV2_ENVIRONMENT(X) \
    X(CreateCoreWebView2Controller, HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)  /* 3 */ \
    X(CreateWebResourceResponse, IStream* content, INT32 statusCode, LPCWSTR reasonPhrase, LPCWSTR headers, ICoreWebView2WebResourceResponse** response)  /* 4 */ \
    X(get_BrowserVersionString, LPWSTR* versionInfo)  /* 5 */ \
    X(add_NewBrowserVersionAvailable, IUnknown* eventHandler, EventToken* token)  /* 6 */ \
    X(remove_NewBrowserVersionAvailable, EventToken token)  /* 7 */

// The direction is reversed for handlers: the shell supplies the object and the runtime calls its
// Invoke. The environment pointer is lent for the call and can come with a failed code, so the
// code and the pointer both have to be checked.
#define QUILL_WV2_CREATE_CORE_WEB_VIEW2_ENVIRONMENT_COMPLETED_HANDLER(X) \
    X(Invoke, HRESULT errorCode, ICoreWebView2Environment* createdEnvironment)  /* 3 */

// The same shape as the environment's handler, yet a separate type, because the IID and the second
// parameter differ. The controller arrives as the base interface; a later version of it has to be
// asked for with QueryInterface.
#define QUILL_WV2_CREATE_CORE_WEB_VIEW2_CONTROLLER_COMPLETED_HANDLER(X) \
    X(Invoke, HRESULT errorCode, ICoreWebView2Controller* createdController)  /* 3 */

// The web view itself is reached through the last entry, so all 22 entries before it must be
// present even where the shell calls few of them. RECT is passed by value in slots 6 and 11;
// declaring a pointer there would compile but not describe the runtime's parameter. Close and
// NotifyParentWindowPositionChanged take nothing besides the object.
#define QUILL_WV2_CONTROLLER(X) \
    X(get_IsVisible, BOOL* isVisible)  /* 3 */ \
    X(put_IsVisible, BOOL isVisible)  /* 4 */ \
    X(get_Bounds, RECT* bounds)  /* 5 */ \
    X(put_Bounds, RECT bounds)  /* 6 */ \
    X(get_ZoomFactor, double* zoomFactor)  /* 7 */ \
    X(put_ZoomFactor, double zoomFactor)  /* 8 */ \
    X(add_ZoomFactorChanged, IUnknown* eventHandler, EventToken* token)  /* 9 */ \
    X(remove_ZoomFactorChanged, EventToken token)  /* 10 */ \
    X(SetBoundsAndZoomFactor, RECT bounds, double zoomFactor)  /* 11 */ \
    X(MoveFocus, INT32 reason)  /* 12 */ \
    X(add_MoveFocusRequested, IUnknown* eventHandler, EventToken* token)  /* 13 */ \
    X(remove_MoveFocusRequested, EventToken token)  /* 14 */ \
    X(add_GotFocus, IUnknown* eventHandler, EventToken* token)  /* 15 */ \
    X(remove_GotFocus, EventToken token)  /* 16 */ \
    X(add_LostFocus, IUnknown* eventHandler, EventToken* token)  /* 17 */ \
    X(remove_LostFocus, EventToken token)  /* 18 */ \
    X(add_AcceleratorKeyPressed, IUnknown* eventHandler, EventToken* token)  /* 19 */ \
    X(remove_AcceleratorKeyPressed, EventToken token)  /* 20 */ \
    X(get_ParentWindow, HWND* parentWindow)  /* 21 */ \
    X(put_ParentWindow, HWND parentWindow)  /* 22 */ \
    X(NotifyParentWindowPositionChanged)  /* 23 */ \
    X(Close)  /* 24 */ \
    X(get_CoreWebView2, ICoreWebView2** coreWebView2)  /* 25 */

// The parent's list fills slots 3 to 25, so the first method added here lands on 26. A plain
// controller pointer must not be cast to this type: an older runtime's table may end before these
// slots. QueryInterface with this interface's IID tells whether they exist.
#define QUILL_WV2_CONTROLLER2(X) \
    QUILL_WV2_CONTROLLER(X) \
    X(get_DefaultBackgroundColor, WebViewColor* backgroundColor)  /* 26 */ \
    X(put_DefaultBackgroundColor, WebViewColor backgroundColor)  /* 27 */

// The 58 entries fill slots 3 to 60. Unused ones still hold their place: were Reload (31) deleted,
// PostWebMessageAsJson would move from 32 to 31 and a call to it would reload the page. Events
// whose handler the shell implements name the handler's type, so that a wrong handler fails to
// compile; the others take IUnknown, where the compiler cannot tell handlers apart.
#define QUILL_WV2_CORE_WEB_VIEW2(X) \
    X(get_Settings, ICoreWebView2Settings** settings)  /* 3 */ \
    X(get_Source, LPWSTR* uri)  /* 4 */ \
    X(Navigate, LPCWSTR uri)  /* 5 */ \
    X(NavigateToString, LPCWSTR htmlContent)  /* 6 */ \
    X(add_NavigationStarting, ICoreWebView2NavigationStartingEventHandler* eventHandler, EventToken* token)  /* 7 */ \
    X(remove_NavigationStarting, EventToken token)  /* 8 */ \
    X(add_ContentLoading, IUnknown* eventHandler, EventToken* token)  /* 9 */ \
    X(remove_ContentLoading, EventToken token)  /* 10 */ \
    X(add_SourceChanged, IUnknown* eventHandler, EventToken* token)  /* 11 */ \
    X(remove_SourceChanged, EventToken token)  /* 12 */ \
    X(add_HistoryChanged, IUnknown* eventHandler, EventToken* token)  /* 13 */ \
    X(remove_HistoryChanged, EventToken token)  /* 14 */ \
    X(add_NavigationCompleted, IUnknown* eventHandler, EventToken* token)  /* 15 */ \
    X(remove_NavigationCompleted, EventToken token)  /* 16 */ \
    X(add_FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler* eventHandler, EventToken* token)  /* 17 */ \
    X(remove_FrameNavigationStarting, EventToken token)  /* 18 */ \
    X(add_FrameNavigationCompleted, IUnknown* eventHandler, EventToken* token)  /* 19 */ \
    X(remove_FrameNavigationCompleted, EventToken token)  /* 20 */ \
    X(add_ScriptDialogOpening, IUnknown* eventHandler, EventToken* token)  /* 21 */ \
    X(remove_ScriptDialogOpening, EventToken token)  /* 22 */ \
    X(add_PermissionRequested, IUnknown* eventHandler, EventToken* token)  /* 23 */ \
    X(remove_PermissionRequested, EventToken token)  /* 24 */ \
    X(add_ProcessFailed, IUnknown* eventHandler, EventToken* token)  /* 25 */ \
    X(remove_ProcessFailed, EventToken token)  /* 26 */ \
    X(AddScriptToExecuteOnDocumentCreated, LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler)  /* 27 */ \
    X(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR id)  /* 28 */ \
    X(ExecuteScript, LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler)  /* 29 */ \
    X(CapturePreview, INT32 imageFormat, IStream* imageStream, IUnknown* handler)  /* 30 */ \
    X(Reload)  /* 31 */ \
    X(PostWebMessageAsJson, LPCWSTR webMessageAsJson)  /* 32 */ \
    X(PostWebMessageAsString, LPCWSTR webMessageAsString)  /* 33 */ \
    X(add_WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler* handler, EventToken* token)  /* 34 */ \
    X(remove_WebMessageReceived, EventToken token)  /* 35 */ \
    X(CallDevToolsProtocolMethod, LPCWSTR methodName, LPCWSTR parametersAsJson, IUnknown* handler)  /* 36 */ \
    X(get_BrowserProcessId, UINT32* value)  /* 37 */ \
    X(get_CanGoBack, BOOL* canGoBack)  /* 38 */ \
    X(get_CanGoForward, BOOL* canGoForward)  /* 39 */ \
    X(GoBack)  /* 40 */ \
    X(GoForward)  /* 41 */ \
    X(GetDevToolsProtocolEventReceiver, LPCWSTR eventName, IUnknown** receiver)  /* 42 */ \
    X(Stop)  /* 43 */ \
    X(add_NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler* eventHandler, EventToken* token)  /* 44 */ \
    X(remove_NewWindowRequested, EventToken token)  /* 45 */ \
    X(add_DocumentTitleChanged, IUnknown* eventHandler, EventToken* token)  /* 46 */ \
    X(remove_DocumentTitleChanged, EventToken token)  /* 47 */ \
    X(get_DocumentTitle, LPWSTR* title)  /* 48 */ \
    X(AddHostObjectToScript, LPCWSTR name, VARIANT* object)  /* 49 */ \
    X(RemoveHostObjectFromScript, LPCWSTR name)  /* 50 */ \
    X(OpenDevToolsWindow)  /* 51 */ \
    X(add_ContainsFullScreenElementChanged, IUnknown* eventHandler, EventToken* token)  /* 52 */ \
    X(remove_ContainsFullScreenElementChanged, EventToken token)  /* 53 */ \
    X(get_ContainsFullScreenElement, BOOL* containsFullScreenElement)  /* 54 */ \
    X(add_WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler* eventHandler, EventToken* token)  /* 55 */ \
    X(remove_WebResourceRequested, EventToken token)  /* 56 */ \
    X(AddWebResourceRequestedFilter, LPCWSTR uri, INT32 resourceContext)  /* 57 */ \
    X(RemoveWebResourceRequestedFilter, LPCWSTR uri, INT32 resourceContext)  /* 58 */ \
    X(add_WindowCloseRequested, IUnknown* eventHandler, EventToken* token)  /* 59 */ \
    X(remove_WindowCloseRequested, EventToken token)  /* 60 */

// Getters and setters alternate, which puts getters on odd slots and setters on even ones. A shift
// by one would send a setter's BOOL to a getter, which would take the value 1 for an address and
// write through it. BOOL is a 32-bit int, so a getter needs a BOOL variable; a C++ bool is too
// small for what it writes.
#define QUILL_WV2_SETTINGS(X) \
    X(get_IsScriptEnabled, BOOL* isScriptEnabled)  /* 3 */ \
    X(put_IsScriptEnabled, BOOL isScriptEnabled)  /* 4 */ \
    X(get_IsWebMessageEnabled, BOOL* isWebMessageEnabled)  /* 5 */ \
    X(put_IsWebMessageEnabled, BOOL isWebMessageEnabled)  /* 6 */ \
    X(get_AreDefaultScriptDialogsEnabled, BOOL* areDefaultScriptDialogsEnabled)  /* 7 */ \
    X(put_AreDefaultScriptDialogsEnabled, BOOL areDefaultScriptDialogsEnabled)  /* 8 */ \
    X(get_IsStatusBarEnabled, BOOL* isStatusBarEnabled)  /* 9 */ \
    X(put_IsStatusBarEnabled, BOOL isStatusBarEnabled)  /* 10 */ \
    X(get_AreDevToolsEnabled, BOOL* areDevToolsEnabled)  /* 11 */ \
    X(put_AreDevToolsEnabled, BOOL areDevToolsEnabled)  /* 12 */ \
    X(get_AreDefaultContextMenusEnabled, BOOL* enabled)  /* 13 */ \
    X(put_AreDefaultContextMenusEnabled, BOOL enabled)  /* 14 */ \
    X(get_AreHostObjectsAllowed, BOOL* allowed)  /* 15 */ \
    X(put_AreHostObjectsAllowed, BOOL allowed)  /* 16 */ \
    X(get_IsZoomControlEnabled, BOOL* enabled)  /* 17 */ \
    X(put_IsZoomControlEnabled, BOOL enabled)  /* 18 */ \
    X(get_IsBuiltInErrorPageEnabled, BOOL* enabled)  /* 19 */ \
    X(put_IsBuiltInErrorPageEnabled, BOOL enabled)  /* 20 */

// The base settings end at slot 20, so the user agent pair takes 21 and 22. The getter returns a
// string allocated for the caller, who frees it with CoTaskMemFree; the setter takes a string that
// stays the caller's.
#define QUILL_WV2_SETTINGS2(X) \
    QUILL_WV2_SETTINGS(X) \
    X(get_UserAgent, LPWSTR* userAgent)  /* 21 */ \
    X(put_UserAgent, LPCWSTR userAgent)  /* 22 */

// Expands the second version's list, which expands the first's, so one pointer of this type
// reaches the methods of all three versions: 18 + 2 + 2 entries, and with IUnknown's three a table
// of 25 slots.
#define QUILL_WV2_SETTINGS3(X) \
    QUILL_WV2_SETTINGS2(X) \
    X(get_AreBrowserAcceleratorKeysEnabled, BOOL* areBrowserAcceleratorKeysEnabled)  /* 23 */ \
    X(put_AreBrowserAcceleratorKeysEnabled, BOOL areBrowserAcceleratorKeysEnabled)  /* 24 */

// The strings are allocated for the caller, to be freed with CoTaskMemFree. The last method
// succeeds only when the page posted a string; for an object or a number it returns a failure, and
// the JSON form is the one to read.
#define QUILL_WV2_WEB_MESSAGE_RECEIVED_EVENT_ARGS(X) \
    X(get_Source, LPWSTR* source)  /* 3 */ \
    X(get_WebMessageAsJson, LPWSTR* webMessageAsJson)  /* 4 */ \
    X(TryGetWebMessageAsString, LPWSTR* webMessageAsString)  /* 5 */

// The sender and the arguments are lent for the duration of the call; keeping either longer takes
// a reference of one's own. A handler of this type is registered through slot 34 of the web view.
#define QUILL_WV2_WEB_MESSAGE_RECEIVED_EVENT_HANDLER(X) \
    X(Invoke, ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args)  /* 3 */

// A handler reads the request, has the environment build a response with
// CreateWebResourceResponse, and hands it over through put_Response. When the answer is not ready
// in time, GetDeferral keeps the request open after the handler returns, until Complete is called
// on the deferral.
#define QUILL_WV2_WEB_RESOURCE_REQUESTED_EVENT_ARGS(X) \
    X(get_Request, ICoreWebView2WebResourceRequest** request)  /* 3 */ \
    X(get_Response, ICoreWebView2WebResourceResponse** response)  /* 4 */ \
    X(put_Response, ICoreWebView2WebResourceResponse* response)  /* 5 */ \
    X(GetDeferral, ICoreWebView2Deferral** deferral)  /* 6 */ \
    X(get_ResourceContext, INT32* context)  /* 7 */

// The getters the shell uses have setters between them: the address is slot 3 and the method slot
// 5, not 4. The strings returned are the caller's to free, and the content stream is a counted
// reference to release.
#define QUILL_WV2_WEB_RESOURCE_REQUEST(X) \
    X(get_Uri, LPWSTR* uri)  /* 3 */ \
    X(put_Uri, LPCWSTR uri)  /* 4 */ \
    X(get_Method, LPWSTR* method)  /* 5 */ \
    X(put_Method, LPCWSTR method)  /* 6 */ \
    X(get_Content, IStream** content)  /* 7 */ \
    X(put_Content, IStream* content)  /* 8 */ \
    X(get_Headers, IUnknown** headers)  /* 9 */

// Although it shares method names with the request, the places differ: get_Content is slot 3 here
// and 7 there, get_Headers 5 here and 9 there. A pointer cast from one type to the other would
// therefore call unrelated methods.
#define QUILL_WV2_WEB_RESOURCE_RESPONSE(X) \
    X(get_Content, IStream** content)  /* 3 */ \
    X(put_Content, IStream* content)  /* 4 */ \
    X(get_Headers, IUnknown** headers)  /* 5 */ \
    X(get_StatusCode, INT32* statusCode)  /* 6 */ \
    X(put_StatusCode, INT32 statusCode)  /* 7 */ \
    X(get_ReasonPhrase, LPWSTR* reasonPhrase)  /* 8 */ \
    X(put_ReasonPhrase, LPCWSTR reasonPhrase)  /* 9 */

// Registering this handler is not enough to have it called: the event is raised for requests that
// match a filter added with AddWebResourceRequestedFilter.
#define QUILL_WV2_WEB_RESOURCE_REQUESTED_EVENT_HANDLER(X) \
    X(Invoke, ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args)  /* 3 */

// The decision to block is made by calling put_Cancel with TRUE while the handler runs; there is
// no deferral in this list with which to answer later. The getter and setter of the flag sit next
// to each other at 7 and 8, and the check further down pins the setter.
#define QUILL_WV2_NAVIGATION_STARTING_EVENT_ARGS(X) \
    X(get_Uri, LPWSTR* uri)  /* 3 */ \
    X(get_IsUserInitiated, BOOL* isUserInitiated)  /* 4 */ \
    X(get_IsRedirected, BOOL* isRedirected)  /* 5 */ \
    X(get_RequestHeaders, IUnknown** requestHeaders)  /* 6 */ \
    X(get_Cancel, BOOL* cancel)  /* 7 */ \
    X(put_Cancel, BOOL cancel)  /* 8 */ \
    X(get_NavigationId, UINT64* navigationId)  /* 9 */

// Serves two events of the web view: navigation of the page (slot 7) and of its frames (slot 17).
// The arguments have the same type in both, so an object that must tell them apart needs to know
// where it was registered.
#define QUILL_WV2_NAVIGATION_STARTING_EVENT_HANDLER(X) \
    X(Invoke, ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args)  /* 3 */

// Here the setter comes before its getter in both pairs: put_NewWindow 4 and get_NewWindow 5,
// put_Handled 6 and get_Handled 7. This is the opposite of the settings, so sorting the entries
// into the usual order would make put_Handled(TRUE) call the getter with 1 as the address to write
// to.
#define QUILL_WV2_NEW_WINDOW_REQUESTED_EVENT_ARGS(X) \
    X(get_Uri, LPWSTR* uri)  /* 3 */ \
    X(put_NewWindow, ICoreWebView2* newWindow)  /* 4 */ \
    X(get_NewWindow, ICoreWebView2** newWindow)  /* 5 */ \
    X(put_Handled, BOOL handled)  /* 6 */ \
    X(get_Handled, BOOL* handled)  /* 7 */ \
    X(get_IsUserInitiated, BOOL* isUserInitiated)  /* 8 */ \
    X(GetDeferral, ICoreWebView2Deferral** deferral)  /* 9 */ \
    X(get_WindowFeatures, IUnknown** value)  /* 10 */

// Setting Handled without giving a new window suppresses the runtime's own popup, which lets the
// handler decide what happens to the address instead.
#define QUILL_WV2_NEW_WINDOW_REQUESTED_EVENT_HANDLER(X) \
    X(Invoke, ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args)  /* 3 */

// The result is JSON text, so a script that yields the string abc delivers it with its quotation
// marks, and one that yields undefined delivers null as text. The string is lent for the call and
// must be copied to be kept.
#define QUILL_WV2_EXECUTE_SCRIPT_COMPLETED_HANDLER(X) \
    X(Invoke, HRESULT errorCode, LPCWSTR resultObjectAsJson)  /* 3 */

// The signature is the same as for a finished script, but the text is an identifier, not JSON: it
// is what RemoveScriptToExecuteOnDocumentCreated takes to undo the addition. Copy it if it is
// needed after the call.
#define QUILL_WV2_ADD_SCRIPT_TO_EXECUTE_ON_DOCUMENT_CREATED_COMPLETED_HANDLER(X) \
    X(Invoke, HRESULT errorCode, LPCWSTR id)  /* 3 */

// A deferral has to be completed on every path, including failures, or the request or window that
// it holds back stays pending.
#define QUILL_WV2_DEFERRAL(X) \
    X(Complete)  /* 3 */

// The shell implements this interface and the runtime calls it, so a mistake here misleads the
// runtime's calls instead of ours. The table in environment.cpp is filled by position in this
// order. An entry appended here without a function there would be left null, with no compile error
// from the initialiser itself.
#define QUILL_WV2_ENVIRONMENT_OPTIONS(X) \
    X(get_AdditionalBrowserArguments, LPWSTR* value)  /* 3 */ \
    X(put_AdditionalBrowserArguments, LPCWSTR value)  /* 4 */ \
    X(get_Language, LPWSTR* value)  /* 5 */ \
    X(put_Language, LPCWSTR value)  /* 6 */ \
    X(get_TargetCompatibleBrowserVersion, LPWSTR* value)  /* 7 */ \
    X(put_TargetCompatibleBrowserVersion, LPCWSTR value)  /* 8 */ \
    X(get_AllowSingleSignOnUsingOSPrimaryAccount, BOOL* allow)  /* 9 */ \
    X(put_AllowSingleSignOnUsingOSPrimaryAccount, BOOL allow)  /* 10 */

// Turns a list entry into a function pointer member. The object comes first because C-style calls
// pass it by hand. The optional comma appears only when there are parameters: X(Close) gives
// (Self* self), while X(put_IsVisible, BOOL isVisible) gives (Self* self, BOOL isVisible).
#define QUILL_WV2_SLOT(name, ...) HRESULT(STDMETHODCALLTYPE* name)(Self * self __VA_OPT__(, ) __VA_ARGS__);

// Declares the table and then the object, whose only member is the pointer to that table, as COM
// expects at an object's address. The IUnknown slots are written out because AddRef and Release
// return ULONG while list entries return HRESULT. The Self alias lets one slot macro serve all the
// interfaces. The IID comes last and variadic because the preprocessor splits arguments at commas
// inside braces. A call names the object twice: p->lpVtbl->Close(p).
#define QUILL_WV2_DECLARE(Interface, METHODS, ...)                            \
    struct Interface##Vtbl {                                                  \
        using Self = Interface;                                               \
        HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self * self, REFIID riid, void** object); \
        ULONG(STDMETHODCALLTYPE* AddRef)(Self * self);                        \
        ULONG(STDMETHODCALLTYPE* Release)(Self * self);                       \
        METHODS(QUILL_WV2_SLOT)                                               \
    };                                                                        \
    struct Interface {                                                        \
        using Vtbl = Interface##Vtbl;                                         \
        static constexpr IID iid{__VA_ARGS__};                               \
        const Vtbl* lpVtbl;                                                   \
    };

// The name, the list and the IID of a row must belong together, and the compiler cannot notice
// when they don't. With a wrong IID, QueryInterface fails or returns an object of another
// interface; with a wrong list, the pointer is right but the calls go astray. Each version of an
// interface has its own IID, even though its table begins like its parent's.
QUILL_WV2_DECLARE(ICoreWebView2Environment, QUILL_WV2_ENVIRONMENT, 0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc})
QUILL_WV2_DECLARE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, QUILL_WV2_CREATE_CORE_WEB_VIEW2_ENVIRONMENT_COMPLETED_HANDLER, 0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d})
QUILL_WV2_DECLARE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, QUILL_WV2_CREATE_CORE_WEB_VIEW2_CONTROLLER_COMPLETED_HANDLER, 0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c})
QUILL_WV2_DECLARE(ICoreWebView2Controller, QUILL_WV2_CONTROLLER, 0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f})
QUILL_WV2_DECLARE(ICoreWebView2Controller2, QUILL_WV2_CONTROLLER2, 0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab})
QUILL_WV2_DECLARE(ICoreWebView2, QUILL_WV2_CORE_WEB_VIEW2, 0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e})
QUILL_WV2_DECLARE(ICoreWebView2Settings, QUILL_WV2_SETTINGS, 0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00})
QUILL_WV2_DECLARE(ICoreWebView2Settings2, QUILL_WV2_SETTINGS2, 0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a})
QUILL_WV2_DECLARE(ICoreWebView2Settings3, QUILL_WV2_SETTINGS3, 0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba})
QUILL_WV2_DECLARE(ICoreWebView2WebMessageReceivedEventArgs, QUILL_WV2_WEB_MESSAGE_RECEIVED_EVENT_ARGS, 0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49})
QUILL_WV2_DECLARE(ICoreWebView2WebMessageReceivedEventHandler, QUILL_WV2_WEB_MESSAGE_RECEIVED_EVENT_HANDLER, 0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2})
QUILL_WV2_DECLARE(ICoreWebView2WebResourceRequestedEventArgs, QUILL_WV2_WEB_RESOURCE_REQUESTED_EVENT_ARGS, 0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a})
QUILL_WV2_DECLARE(ICoreWebView2WebResourceRequest, QUILL_WV2_WEB_RESOURCE_REQUEST, 0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5})
QUILL_WV2_DECLARE(ICoreWebView2WebResourceResponse, QUILL_WV2_WEB_RESOURCE_RESPONSE, 0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9})
QUILL_WV2_DECLARE(ICoreWebView2WebResourceRequestedEventHandler, QUILL_WV2_WEB_RESOURCE_REQUESTED_EVENT_HANDLER, 0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71})
QUILL_WV2_DECLARE(ICoreWebView2NavigationStartingEventArgs, QUILL_WV2_NAVIGATION_STARTING_EVENT_ARGS, 0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49})
QUILL_WV2_DECLARE(ICoreWebView2NavigationStartingEventHandler, QUILL_WV2_NAVIGATION_STARTING_EVENT_HANDLER, 0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3})
QUILL_WV2_DECLARE(ICoreWebView2NewWindowRequestedEventArgs, QUILL_WV2_NEW_WINDOW_REQUESTED_EVENT_ARGS, 0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9})
QUILL_WV2_DECLARE(ICoreWebView2NewWindowRequestedEventHandler, QUILL_WV2_NEW_WINDOW_REQUESTED_EVENT_HANDLER, 0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51})
QUILL_WV2_DECLARE(ICoreWebView2ExecuteScriptCompletedHandler, QUILL_WV2_EXECUTE_SCRIPT_COMPLETED_HANDLER, 0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc})
QUILL_WV2_DECLARE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, QUILL_WV2_ADD_SCRIPT_TO_EXECUTE_ON_DOCUMENT_CREATED_COMPLETED_HANDLER, 0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17})
QUILL_WV2_DECLARE(ICoreWebView2Deferral, QUILL_WV2_DEFERRAL, 0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0})
QUILL_WV2_DECLARE(ICoreWebView2EnvironmentOptions, QUILL_WV2_ENVIRONMENT_OPTIONS, 0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5})

#undef QUILL_WV2_DECLARE
#undef QUILL_WV2_SLOT

// The slot of a declared method, for the checks below and the interface test.
#define QUILL_WV2_SLOT_OF(Interface, method) (offsetof(Interface##Vtbl, method) / sizeof(void*))
#define QUILL_WV2_SLOT_COUNT(Interface) (sizeof(Interface##Vtbl) / sizeof(void*))

// The slots the shell calls, and the orders every transcription agrees are easy to get wrong.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Environment, CreateCoreWebView2Controller) == 3);
// A slot is the byte offset divided by the size of a pointer. In a 64-bit build this member lies
// at offset 32, and 32 / 8 = 4.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Environment, CreateWebResourceResponse) == 4);
// The controller's setters checked here follow their getters, so each is one slot past the getter
// of the same name.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Controller, put_IsVisible) == 4);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Controller, put_Bounds) == 6);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Controller, put_ZoomFactor) == 8);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Controller, Close) == 24);
// The list's last entry: an entry lost or added anywhere before it would move it away from 25.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Controller, get_CoreWebView2) == 25);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Controller, MoveFocus) == 12);
// Also proves that the parent's methods are repeated in front: 3 for IUnknown, 23 from the parent,
// then the getter at 26 and this setter at 27.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Controller2, put_DefaultBackgroundColor) == 27);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, get_Settings) == 3);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, Navigate) == 5);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, add_NavigationStarting) == 7);
// Ten add and remove pairs start at slot 7 and take 20 slots, which leads to 27. Half a pair
// missing would show up here.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, AddScriptToExecuteOnDocumentCreated) == 27);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, ExecuteScript) == 29);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, PostWebMessageAsJson) == 32);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, add_WebMessageReceived) == 34);
// Together with the checks before and after it, this narrows down a shift: if 34 holds and 44
// fails, the fault lies among the entries between them.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, add_NewWindowRequested) == 44);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, add_WebResourceRequested) == 55);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2, AddWebResourceRequestedFilter) == 57);
// The last slot is 60 and counting starts at 0. The position checks stop at 57, so the total is
// what catches an entry lost or added after that.
static_assert(QUILL_WV2_SLOT_COUNT(ICoreWebView2) == 61);
// The setters of this interface fall on even slots; an odd number in this group would mean that a
// getter is being called.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings, put_IsScriptEnabled) == 4);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings, put_IsWebMessageEnabled) == 6);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings, put_IsStatusBarEnabled) == 10);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings, put_AreDevToolsEnabled) == 12);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled) == 14);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings, put_AreHostObjectsAllowed) == 16);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings, put_IsZoomControlEnabled) == 18);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings, put_IsBuiltInErrorPageEnabled) == 20);
// Repeats a check made on the base settings, now through the third version's table: an inherited
// method has to keep its slot in the derived one.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings3, put_AreDefaultContextMenusEnabled) == 14);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2Settings3, put_AreBrowserAcceleratorKeysEnabled) == 24);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2WebMessageReceivedEventArgs, get_Source) == 3);
// The slot between this and get_Source belongs to the JSON form, which also returns a string, so
// calling it by mistake would succeed and yield quoted text.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString) == 5);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2WebResourceRequestedEventArgs, get_Request) == 3);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2WebResourceRequestedEventArgs, put_Response) == 5);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2WebResourceRequest, get_Uri) == 3);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2WebResourceRequest, get_Method) == 5);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2NavigationStartingEventArgs, get_Uri) == 3);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2NavigationStartingEventArgs, put_Cancel) == 8);
// Guards the pairs whose setter comes first; in getter-first order these two would be 5 and 7.
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2NewWindowRequestedEventArgs, put_NewWindow) == 4);
static_assert(QUILL_WV2_SLOT_OF(ICoreWebView2NewWindowRequestedEventArgs, put_Handled) == 6);
// Three IUnknown slots and eight of its own. The total matters here because the runtime reads this
// table: it must match the eleven functions that environment.cpp puts into it.
static_assert(QUILL_WV2_SLOT_COUNT(ICoreWebView2EnvironmentOptions) == 11);

// The declared layout, for the interface test: every method's name with its slot.
struct DeclaredSlot {
    // Views a string literal made by the macro below, so the text lives as long as the program.
    std::string_view method;
    // Counted from the start of the table with IUnknown included, so an interface's first own
    // method is 3, not 0.
    std::size_t slot;
};
// One interface as a test can read it at run time: its identity and size, with the positions of
// its methods. It owns nothing and can be copied freely.
struct DeclaredInterface {
    std::string_view name;
    IID iid;
    // Includes IUnknown's three slots, which `slots` leaves out, so it exceeds the number of
    // listed methods by 3: the web view has 61 slots and 58 listed methods.
    std::size_t slot_count;
    // Points into the static arrays in `layout`. The entries keep the order of the list, and a
    // derived interface's entries include its parent's.
    std::span<const DeclaredSlot> slots;
};

namespace layout {
// The second reading of the lists: the name becomes text, the parameters are dropped, and the slot
// is measured from the real table instead of being counted. Vtbl is resolved in the struct in
// which the entry is expanded. The trailing comma separates the entries and is allowed after the
// last one.
#define QUILL_WV2_ENTRY(name, ...) DeclaredSlot{#name, offsetof(Vtbl, name) / sizeof(void*)},
// Wraps the array in a struct with the interface's own name, kept apart by the `layout` namespace.
// Its Vtbl still means the real table, found in the enclosing namespace. A static constexpr member
// is implicitly inline, so several source files can include the header and share one array.
#define QUILL_WV2_SLOTS(Interface, METHODS)                                    \
    struct Interface {                                                         \
        using Vtbl = Interface##Vtbl;                                          \
        static constexpr DeclaredSlot slots[] = {METHODS(QUILL_WV2_ENTRY)};    \
    };
// The pairs must match those of the declarations above. A list with a method that the table lacks
// fails to compile, but a parent's list given for a derived interface would pass and leave out the
// added methods.
QUILL_WV2_SLOTS(ICoreWebView2Environment, QUILL_WV2_ENVIRONMENT)
QUILL_WV2_SLOTS(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, QUILL_WV2_CREATE_CORE_WEB_VIEW2_ENVIRONMENT_COMPLETED_HANDLER)
QUILL_WV2_SLOTS(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, QUILL_WV2_CREATE_CORE_WEB_VIEW2_CONTROLLER_COMPLETED_HANDLER)
QUILL_WV2_SLOTS(ICoreWebView2Controller, QUILL_WV2_CONTROLLER)
QUILL_WV2_SLOTS(ICoreWebView2Controller2, QUILL_WV2_CONTROLLER2)
QUILL_WV2_SLOTS(ICoreWebView2, QUILL_WV2_CORE_WEB_VIEW2)
QUILL_WV2_SLOTS(ICoreWebView2Settings, QUILL_WV2_SETTINGS)
QUILL_WV2_SLOTS(ICoreWebView2Settings2, QUILL_WV2_SETTINGS2)
QUILL_WV2_SLOTS(ICoreWebView2Settings3, QUILL_WV2_SETTINGS3)
QUILL_WV2_SLOTS(ICoreWebView2WebMessageReceivedEventArgs, QUILL_WV2_WEB_MESSAGE_RECEIVED_EVENT_ARGS)
QUILL_WV2_SLOTS(ICoreWebView2WebMessageReceivedEventHandler, QUILL_WV2_WEB_MESSAGE_RECEIVED_EVENT_HANDLER)
QUILL_WV2_SLOTS(ICoreWebView2WebResourceRequestedEventArgs, QUILL_WV2_WEB_RESOURCE_REQUESTED_EVENT_ARGS)
QUILL_WV2_SLOTS(ICoreWebView2WebResourceRequest, QUILL_WV2_WEB_RESOURCE_REQUEST)
QUILL_WV2_SLOTS(ICoreWebView2WebResourceResponse, QUILL_WV2_WEB_RESOURCE_RESPONSE)
QUILL_WV2_SLOTS(ICoreWebView2WebResourceRequestedEventHandler, QUILL_WV2_WEB_RESOURCE_REQUESTED_EVENT_HANDLER)
QUILL_WV2_SLOTS(ICoreWebView2NavigationStartingEventArgs, QUILL_WV2_NAVIGATION_STARTING_EVENT_ARGS)
QUILL_WV2_SLOTS(ICoreWebView2NavigationStartingEventHandler, QUILL_WV2_NAVIGATION_STARTING_EVENT_HANDLER)
QUILL_WV2_SLOTS(ICoreWebView2NewWindowRequestedEventArgs, QUILL_WV2_NEW_WINDOW_REQUESTED_EVENT_ARGS)
QUILL_WV2_SLOTS(ICoreWebView2NewWindowRequestedEventHandler, QUILL_WV2_NEW_WINDOW_REQUESTED_EVENT_HANDLER)
QUILL_WV2_SLOTS(ICoreWebView2ExecuteScriptCompletedHandler, QUILL_WV2_EXECUTE_SCRIPT_COMPLETED_HANDLER)
QUILL_WV2_SLOTS(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, QUILL_WV2_ADD_SCRIPT_TO_EXECUTE_ON_DOCUMENT_CREATED_COMPLETED_HANDLER)
QUILL_WV2_SLOTS(ICoreWebView2Deferral, QUILL_WV2_DEFERRAL)
QUILL_WV2_SLOTS(ICoreWebView2EnvironmentOptions, QUILL_WV2_ENVIRONMENT_OPTIONS)
#undef QUILL_WV2_SLOTS
#undef QUILL_WV2_ENTRY
}  // namespace layout

// Joins the two structs of the same name: the plain name gives the IID and the table size, the one
// in `layout` gives the slots. It has to be used outside that namespace, where the plain name
// would find the array's struct, which has no IID.
#define QUILL_WV2_LAYOUT(Interface) \
    DeclaredInterface { #Interface, Interface::iid, QUILL_WV2_SLOT_COUNT(Interface), layout::Interface::slots }
// Inline gives the whole program one table; a plain const array in a header would be a separate
// copy in each source file. The rows are written by hand, so an interface missing here still works
// for the shell but is invisible to whatever walks the table.
inline const DeclaredInterface kDeclaredInterfaces[] = {
    QUILL_WV2_LAYOUT(ICoreWebView2Environment),
    QUILL_WV2_LAYOUT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler),
    QUILL_WV2_LAYOUT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler),
    QUILL_WV2_LAYOUT(ICoreWebView2Controller),
    QUILL_WV2_LAYOUT(ICoreWebView2Controller2),
    QUILL_WV2_LAYOUT(ICoreWebView2),
    QUILL_WV2_LAYOUT(ICoreWebView2Settings),
    QUILL_WV2_LAYOUT(ICoreWebView2Settings2),
    QUILL_WV2_LAYOUT(ICoreWebView2Settings3),
    QUILL_WV2_LAYOUT(ICoreWebView2WebMessageReceivedEventArgs),
    QUILL_WV2_LAYOUT(ICoreWebView2WebMessageReceivedEventHandler),
    QUILL_WV2_LAYOUT(ICoreWebView2WebResourceRequestedEventArgs),
    QUILL_WV2_LAYOUT(ICoreWebView2WebResourceRequest),
    QUILL_WV2_LAYOUT(ICoreWebView2WebResourceResponse),
    QUILL_WV2_LAYOUT(ICoreWebView2WebResourceRequestedEventHandler),
    QUILL_WV2_LAYOUT(ICoreWebView2NavigationStartingEventArgs),
    QUILL_WV2_LAYOUT(ICoreWebView2NavigationStartingEventHandler),
    QUILL_WV2_LAYOUT(ICoreWebView2NewWindowRequestedEventArgs),
    QUILL_WV2_LAYOUT(ICoreWebView2NewWindowRequestedEventHandler),
    QUILL_WV2_LAYOUT(ICoreWebView2ExecuteScriptCompletedHandler),
    QUILL_WV2_LAYOUT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler),
    QUILL_WV2_LAYOUT(ICoreWebView2Deferral),
    QUILL_WV2_LAYOUT(ICoreWebView2EnvironmentOptions),
};
#undef QUILL_WV2_LAYOUT

}  // namespace quill::shell::webview2
