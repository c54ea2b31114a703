/*
 * Finds the user's roaming application data folder through the shell and appends the application's
 * id to it, for settings and games alike. Nothing is created here: the result is just a path.
 */
#include "platform/app_data.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "common/utf8_path.hpp"
#include "platform/os_error.hpp"

namespace quill::platform {
namespace {

struct CoTaskFree {
    void operator()(wchar_t* text) const { ::CoTaskMemFree(text); }
};

Result<std::filesystem::path> roaming_app_data() {
    wchar_t* found = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &found);
    const std::unique_ptr<wchar_t, CoTaskFree> owned(found);  // freed on failure too
    // The HRESULT goes on whole as the error code, and `found` is not read on this path.
    if (FAILED(result)) return std::unexpected(os_error(static_cast<int>(result)));
    // The path copies the text, so `owned` may free it on return.
    return std::filesystem::path(found);
}

}  // namespace

// Settings and games both live below the roaming application data folder.
Result<std::filesystem::path> app_data_dir(std::string_view app_id) {
    auto base = roaming_app_data();
    if (!base) return base;
    return *base / path_from_utf8(app_id);
}

Result<std::filesystem::path> user_data_dir(std::string_view app_id) { return app_data_dir(app_id); }

}  // namespace quill::platform
