#pragma once
// Ownership of the declared WebView2 interfaces, and the objects the shell hands to the runtime:
// handlers whose Invoke runs a function, reference-counted as COM wants.

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "shell/webview2/interfaces.hpp"

namespace quill::shell::webview2 {

// Owns one reference to an interface pointer.
template <class T>
class Com {
public:
    Com() = default;
    explicit Com(T* adopted) : p_(adopted) {}  // takes over a reference (an out parameter's)
    Com(const Com& other) : p_(other.p_) {
        if (p_ != nullptr) p_->lpVtbl->AddRef(p_);
    }
    Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Com& operator=(Com other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Com() {
        if (p_ != nullptr) p_->lpVtbl->Release(p_);
    }
    static Com share(T* borrowed) {  // adds a reference to a pointer the runtime lent us
        if (borrowed != nullptr) borrowed->lpVtbl->AddRef(borrowed);
        return Com(borrowed);
    }
    T* get() const { return p_; }
    T** put() {
        *this = Com();
        return &p_;
    }
    explicit operator bool() const { return p_ != nullptr; }
    // Another interface of the same object; empty when the object lacks it (an older runtime).
    template <class U>
    Com<U> query() const {
        Com<U> other;
        if (p_ == nullptr || FAILED(p_->lpVtbl->QueryInterface(p_, U::iid, reinterpret_cast<void**>(other.put())))) return {};
        return other;
    }

private:
    T* p_ = nullptr;
};

// A string the runtime allocated (an "out LPWSTR"), freed with CoTaskMemFree.
class TaskString {
public:
    TaskString() = default;
    TaskString(const TaskString&) = delete;
    TaskString& operator=(const TaskString&) = delete;
    ~TaskString() { CoTaskMemFree(p_); }
    LPWSTR* put() { return &p_; }
    std::wstring_view view() const { return p_ == nullptr ? std::wstring_view() : std::wstring_view(p_); }

private:
    LPWSTR p_ = nullptr;
};

// Runs `work` and answers S_OK, or the error code of what it threw. For every function the runtime
// calls into: an exception must never cross the runtime's frames.
template <class Work>
HRESULT guarded(Work&& work) noexcept {
    try {
        work();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

template <class Interface, class Invoke>
class Handler;

// A handler object: the interface's table first, so that a pointer to the object is a pointer to
// the interface; Invoke calls `fn` and answers S_OK, or an error code when `fn` throws: nothing may
// unwind through the runtime's frames.
template <class Interface, class... Args>
class Handler<Interface, HRESULT(STDMETHODCALLTYPE*)(Interface*, Args...)> {
public:
    static Com<Interface> make(std::function<void(Args...)> fn) {
        auto* object = std::make_unique<Handler>(std::move(fn)).release();  // owned by its references now
        return Com<Interface>(&object->face_);
    }
    explicit Handler(std::function<void(Args...)> fn) : fn_(std::move(fn)) {}

private:
    static Handler* self(Interface* face) { return reinterpret_cast<Handler*>(face); }
    static HRESULT STDMETHODCALLTYPE query(Interface* face, REFIID riid, void** object) {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Interface::iid)) {
            *object = face;
            add_ref(face);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    static ULONG STDMETHODCALLTYPE add_ref(Interface* face) { return ++self(face)->refs_; }
    static ULONG STDMETHODCALLTYPE release(Interface* face) {
        const ULONG left = --self(face)->refs_;
        if (left == 0) std::unique_ptr<Handler> last(self(face));
        return left;
    }
    static HRESULT STDMETHODCALLTYPE invoke(Interface* face, Args... args) noexcept {
        return guarded([&] { self(face)->fn_(args...); });
    }
    static constexpr typename Interface::Vtbl kTable{&query, &add_ref, &release, &invoke};

    Interface face_{&kTable};  // first member: the object's address is the interface's
    std::atomic<ULONG> refs_{1};
    std::function<void(Args...)> fn_;
};

template <class Interface, class Fn>
Com<Interface> make_handler(Fn fn) {
    return Handler<Interface, decltype(Interface::Vtbl::Invoke)>::make(std::move(fn));
}

}  // namespace quill::shell::webview2
