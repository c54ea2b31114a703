/*
 * Turns the launcher's start at sign-in on and off and reports it, through one scheduled task per
 * user in the Task Scheduler's root folder. The public functions share one path: enter COM, check
 * that it is usable, let `task_place` connect and work out the task's name from the user's SID,
 * then look up, register or delete that task. No setting is stored here: whether the task is
 * registered is the answer.
 */
#include "platform/autostart.hpp"

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <taskschd.h>
#include <wrl/client.h>

#include <memory>

#include "platform/os_error.hpp"
#include "platform/windows/autostart_task.hpp"

namespace quill::platform {
namespace {

using Microsoft::WRL::ComPtr;

// For example 0x80070005 has the Win32 facility and is reported as 5, access denied, while a COM
// failure such as 0x80040154 keeps its full value.
std::unexpected<Error> failed(HRESULT result) {
    // Most failures are system errors wrapped in an HRESULT: their own code reads better.
    const int code = HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : static_cast<int>(result);
    return std::unexpected(os_error(code));
}

bool is_not_found(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// A BSTR has its length stored in front of the text, so it must come from SysAllocStringLen and go
// back through SysFreeString.
struct BstrFree {
    void operator()(BSTR text) const { ::SysFreeString(text); }
};
using Bstr = std::unique_ptr<OLECHAR, BstrFree>;
Bstr bstr(const std::wstring& text) { return Bstr(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))); }

// COM for the calling thread while the call lasts; a thread that already has it (the window's
// own, single-threaded) keeps its own.
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        // S_FALSE, COM already running in the same mode, is a success too and needs its own
        // CoUninitialize. RPC_E_CHANGED_MODE took no reference, so giving one back would end the
        // COM of the thread's owner.
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

// The scheduler's root folder and this user's task name in it.
struct TaskPlace {
    ComPtr<ITaskFolder> folder;
    Bstr name;
};

// The caller must hold a usable ComScope declared before the result, so that the folder pointer is
// released while COM is still up. `user_sid` is filled on success alone.
Result<TaskPlace> task_place(std::wstring* user_sid = nullptr) {
    auto sid = windows::current_user_sid();
    if (!sid) return std::unexpected(sid.error());
    ComPtr<ITaskService> service;
    HRESULT result = ::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                        reinterpret_cast<void**>(service.GetAddressOf()));
    if (FAILED(result)) return failed(result);
    VARIANT none;
    ::VariantInit(&none);
    result = service->Connect(none, none, none, none);
    if (FAILED(result)) return failed(result);
    TaskPlace place;
    const Bstr root = bstr(L"\\");
    result = service->GetFolder(root.get(), place.folder.GetAddressOf());
    if (FAILED(result)) return failed(result);
    place.name = bstr(windows::autostart_task_name(*sid));
    // Moved from last, since the task name above is built from it.
    if (user_sid != nullptr) *user_sid = std::move(*sid);
    return place;
}

}  // namespace

Result<bool> autostart_is_enabled() {
    const ComScope com;
    if (!com.usable()) return failed(com.result());
    auto place = task_place();
    if (!place) return std::unexpected(place.error());
    ComPtr<IRegisteredTask> task;
    const HRESULT result = place->folder->GetTask(place->name.get(), task.GetAddressOf());
    if (SUCCEEDED(result)) return true;
    // A missing task is an answer, not an error; other failures are passed on, so "off" is never
    // reported for a scheduler that could not be asked.
    if (is_not_found(result)) return false;
    return failed(result);
}

Result<void> enable_autostart(const std::filesystem::path& executable) {
    const ComScope com;
    if (!com.usable()) return failed(com.result());
    std::wstring sid;
    auto place = task_place(&sid);
    if (!place) return std::unexpected(place.error());
    const Bstr xml = bstr(windows::autostart_task_xml(sid, executable.wstring()));
    const Bstr security = bstr(windows::autostart_task_security(sid));
    VARIANT none;
    ::VariantInit(&none);
    VARIANT sddl;
    ::VariantInit(&sddl);
    sddl.vt = VT_BSTR;
    // Hence no VariantClear on `sddl`: it would free the string a second time.
    sddl.bstrVal = security.get();  // still owned by `security`
    ComPtr<IRegisteredTask> task;
    // Create-or-update makes enabling repeatable: a second call replaces the definition, for
    // instance after the launcher has moved to another folder.
    const HRESULT result = place->folder->RegisterTask(place->name.get(), xml.get(), TASK_CREATE_OR_UPDATE, none, none,
                                                      TASK_LOGON_INTERACTIVE_TOKEN, sddl, task.GetAddressOf());
    if (FAILED(result)) return failed(result);
    return {};
}

Result<void> disable_autostart() {
    const ComScope com;
    if (!com.usable()) return failed(com.result());
    auto place = task_place();
    if (!place) return std::unexpected(place.error());
    const HRESULT result = place->folder->DeleteTask(place->name.get(), 0);
    // Deleting a task that is not there counts as done, so disabling twice succeeds.
    if (FAILED(result) && !is_not_found(result)) return failed(result);
    return {};
}

}  // namespace quill::platform
