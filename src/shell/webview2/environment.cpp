/*
 * Builds a WebView2 environment by calling the runtime library's exported creation function
 * directly. The function loads the library, looks up the export and passes it a COM options object
 * and a completion handler. The options object is a hand-made C-style one, so its function table,
 * its reference count and the cast from interface pointer to object must agree. Failures before
 * the creation starts return as text; later results reach the caller through the callback, after
 * at most one retry.
 */
#include "shell/webview2/environment.hpp"

#include <objbase.h>

#include <cwchar>

namespace quill::shell::webview2 {
namespace {

// The options the runtime asks the creator for. Every string is non-null: a runtime may refuse an
// environment without a compatible version.
class Options {
public:
    // The count starts at 1 in `refs_`, and that first reference belongs to the returned pointer,
    // so no add_ref is made here.
    static Com<ICoreWebView2EnvironmentOptions> make() {
        auto* object = std::make_unique<Options>().release();  // owned by its references now
        return Com<ICoreWebView2EnvironmentOptions>(&object->face_);
    }

private:
    using Face = ICoreWebView2EnvironmentOptions;
    // Works because `face_` is the first data member and so shares the object's address. A member
    // placed before it would shift every field read through this cast.
    static Options* self(Face* face) { return reinterpret_cast<Options*>(face); }
    static HRESULT copy_out(const std::wstring& text, LPWSTR* out) noexcept {
        if (out == nullptr) return E_POINTER;
        // Room for the terminator too: L"ru" takes (2 + 1) * 2 = 6 bytes, and an empty string
        // still gets 2, so the result is an empty text and not null.
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));  // the runtime frees it
        if (*out == nullptr) return E_OUTOFMEMORY;
        std::wmemcpy(*out, text.c_str(), text.size() + 1);
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE query(Face* face, REFIID riid, void** object) {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Face::iid)) {
            *object = face;
            // The pointer handed out carries its own reference, which the receiver must release.
            add_ref(face);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    static ULONG STDMETHODCALLTYPE add_ref(Face* face) { return ++self(face)->refs_; }
    static ULONG STDMETHODCALLTYPE release(Face* face) {
        // The decrement's own result decides. Reading `refs_` again could see another thread's
        // release, or memory already freed.
        const ULONG left = --self(face)->refs_;
        // The temporary owner deletes the object at the end of this statement; after it, only the
        // local `left` may be touched.
        if (left == 0) std::unique_ptr<Options> last(self(face));
        return left;
    }
    static HRESULT STDMETHODCALLTYPE get_arguments(Face* face, LPWSTR* value) noexcept { return copy_out(self(face)->arguments_, value); }
    static HRESULT STDMETHODCALLTYPE put_arguments(Face* face, LPCWSTR value) noexcept {
        // Null is stored as empty text, so the getter still has a string to copy.
        return guarded([&] { self(face)->arguments_ = value != nullptr ? value : L""; });
    }
    static HRESULT STDMETHODCALLTYPE get_language(Face* face, LPWSTR* value) noexcept { return copy_out(self(face)->language_, value); }
    static HRESULT STDMETHODCALLTYPE put_language(Face* face, LPCWSTR value) noexcept {
        return guarded([&] { self(face)->language_ = value != nullptr ? value : L""; });
    }
    static HRESULT STDMETHODCALLTYPE get_version(Face* face, LPWSTR* value) noexcept { return copy_out(self(face)->version_, value); }
    static HRESULT STDMETHODCALLTYPE put_version(Face* face, LPCWSTR value) noexcept {
        return guarded([&] { self(face)->version_ = value != nullptr ? value : L""; });
    }
    static HRESULT STDMETHODCALLTYPE get_sso(Face* face, BOOL* allow) {
        if (allow == nullptr) return E_POINTER;
        *allow = self(face)->sso_;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE put_sso(Face* face, BOOL allow) {
        self(face)->sso_ = allow;
        return S_OK;
    }
    // Must follow the interface's slot order exactly. The three string getters have the same
    // signature, as do the setters, so swapping two of them would compile and answer the wrong
    // question.
    static constexpr Face::Vtbl kTable{&query,       &add_ref,     &release,     &get_arguments, &put_arguments, &get_language,
                                       &put_language, &get_version, &put_version, &get_sso,       &put_sso};

    Face face_{&kTable};
    std::atomic<ULONG> refs_{1};
    std::wstring arguments_;
    std::wstring language_ = L"ru";  // the interface's language, for the web view's own texts
    std::wstring version_ = L"86.0.616.0";
    BOOL sso_ = FALSE;
};

// The runtime's creation entry point: (flag, runtime kind, user data folder, options, handler).
using CreateInternal = HRESULT(STDMETHODCALLTYPE*)(BOOL, INT32, LPCWSTR, IUnknown*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
constexpr INT32 kInstalledRuntime = 0;

}  // namespace

std::expected<void, std::wstring> create_environment(const RuntimeLocation& runtime, const std::wstring& user_data_folder,
                                                     EnvironmentReady ready) {
    // Never freed: the runtime's objects live as long as the process.
    HMODULE library = LoadLibraryExW(runtime.library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) return std::unexpected(L"cannot load " + runtime.library);
    auto create = reinterpret_cast<CreateInternal>(
        reinterpret_cast<void*>(GetProcAddress(library, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (create == nullptr) return std::unexpected(L"no environment entry point in " + runtime.library);

    auto options = Options::make();
    // Everything is captured by value because the handler can run after this function has
    // returned. The handler also keeps a copy of the starter itself, so that it can launch the
    // second attempt.
    auto start = [create, user_data_folder, options](auto&& self, bool retry, EnvironmentReady done) -> HRESULT {
        auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [self, retry, done, create, user_data_folder, options](HRESULT result, ICoreWebView2Environment* created) {
                // The SDK's loader tries once more when the first creation fails.
                if ((FAILED(result) || created == nullptr) && retry) {
                    // When the second attempt starts, its handler reports and this one stays
                    // silent. When it cannot start, control falls through and the first failure is
                    // reported.
                    if (SUCCEEDED(self(self, false, done))) return;
                }
                // The pointer is only lent for the call, so a reference of our own is taken before
                // passing it on.
                auto environment = Com<ICoreWebView2Environment>::share(created).template query<ICoreWebView2Environment>();
                // The code first: the arguments' order of evaluation is unspecified, and a moved-from
                // environment would read as missing.
                const HRESULT code = FAILED(result) ? result : (environment ? S_OK : E_NOINTERFACE);
                done(code, std::move(environment));
            });
        return create(TRUE, kInstalledRuntime, user_data_folder.c_str(), reinterpret_cast<IUnknown*>(options.get()),
                      handler.get());
    };
    // An immediate refusal is returned as it is: the retry sits in the handler and covers failures
    // reported there.
    const HRESULT started = start(start, true, ready);
    if (FAILED(started)) {
        // "0x", eight digits and the terminator need 11 characters; E_FAIL gives 0x80004005.
        wchar_t code[16];
        std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(started));
        return std::unexpected(L"the runtime refused to create an environment (" + std::wstring(code) + L")");
    }
    return {};
}

}  // namespace quill::shell::webview2
