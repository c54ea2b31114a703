#pragma once
// Creating the web view's environment straight from the runtime's own library, as the SDK's loader
// would: the library named by the registry, its creation entry point, our own options object.

#include <expected>
#include <functional>
#include <string>

#include "shell/webview2/com.hpp"
#include "shell/webview2/runtime_location.hpp"

namespace quill::shell::webview2 {

using EnvironmentReady = std::function<void(HRESULT result, Com<ICoreWebView2Environment> environment)>;

// Loads the runtime's library (kept loaded for the life of the process) and starts the creation;
// `ready` runs later on this thread's message loop. Fails with a text when the library or its
// entry point cannot be had.
std::expected<void, std::wstring> create_environment(const RuntimeLocation& runtime, const std::wstring& user_data_folder,
                                                     EnvironmentReady ready);

}  // namespace quill::shell::webview2
