#pragma once
// The stand-in runtime's record of what the shell did, its scripted settings and its queue of
// work for the message loop (the real runtime calls handlers later, from the thread's loop). One
// per process, as the library's exported functions have nowhere else to keep it; used on the UI
// thread only.

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quill::stand_in {

using Json = nlohmann::ordered_json;

struct Script {
    bool old_runtime = false;
    bool fail_first_environment = false;
    bool fail_controller = false;
};

struct State {
    Script script;
    std::vector<std::string> calls;
    Json responses = Json::array();
    std::vector<std::string> scripts;
    std::vector<std::string> posted;
    std::vector<std::string> document_scripts;
    Json background_at_creation;
    Json options = Json::object();
    int environment_attempts = 0;
    int live = 0;   // stand-in objects alive
    int held = 0;   // references to the shell's objects the stand-in holds
    int depth = 0;  // handlers running now
    HWND pump = nullptr;
    std::deque<std::function<void()>> queue;
};

State& state();

void record(std::string call);
// Runs `work` later from the calling thread's message loop.
void later(std::function<void()> work);

std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);
// A copy the receiver frees with CoTaskMemFree (an "out LPWSTR").
HRESULT task_copy(std::wstring_view text, LPWSTR* out);

template <class T>
void add_ref(T* object) {
    if constexpr (requires { object->lpVtbl; }) {
        object->lpVtbl->AddRef(object);
    } else {
        object->AddRef();
    }
}
template <class T>
void release(T* object) {
    if constexpr (requires { object->lpVtbl; }) {
        object->lpVtbl->Release(object);
    } else {
        object->Release();
    }
}

// A reference to one of the shell's objects, counted while the stand-in holds it.
template <class T>
class Held {
public:
    Held() = default;
    explicit Held(T* object) : p_(object) {
        if (p_ != nullptr) {
            add_ref(p_);
            ++state().held;
        }
    }
    Held(const Held& other) : Held(other.p_) {}
    Held& operator=(Held other) {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Held() {
        if (p_ != nullptr) {
            release(p_);
            --state().held;
        }
    }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

}  // namespace quill::stand_in
