#include "platform/disk.hpp"

#include <windows.h>

#include "common/utf8_path.hpp"
#include "platform/os_error.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/wide.hpp"

namespace quill::platform {

Result<std::uint64_t> available_space(const std::filesystem::path& path) {
    // Asked of the drive named by the path's first two characters, or of the empty name.
    const std::wstring volume = windows::to_wide(drive_volume_name(utf8_of(path)));
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(volume.c_str(), &available, nullptr, nullptr)) {
        return std::unexpected(os_error(last_os_error_code()));
    }
    return static_cast<std::uint64_t>(available.QuadPart);
}

Result<void> flush_volume(const std::filesystem::path& path) {
    // Flushing a whole volume needs administrator rights, which the
    // launcher asks for. A failure leaves both copies in place at the caller.
    wchar_t mount[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(path.c_str(), mount, MAX_PATH)) return std::unexpected(os_error(last_os_error_code()));
    // The volume's device name ("\\?\Volume{...}" without the final backslash), else the drive's.
    wchar_t name[MAX_PATH + 1] = {};
    std::wstring device;
    if (::GetVolumeNameForVolumeMountPointW(mount, name, MAX_PATH)) {
        device = name;
        while (!device.empty() && device.back() == L'\\') device.pop_back();
    } else {
        device = mount;
        while (!device.empty() && device.back() == L'\\') device.pop_back();
        device = L"\\\\.\\" + device;
    }
    const windows::Handle volume(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!volume.valid() || !::FlushFileBuffers(volume.get())) return std::unexpected(os_error(last_os_error_code()));
    return {};
}

}  // namespace quill::platform
