#pragma once
// Launcher images signed with the development update-signing key, as an operator's tool signs them.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "signing.hpp"
#include "support/build_paths.hpp"

namespace quill::test {

// One patch above this build's version unless told otherwise: a launcher takes only newer images.
inline util::LauncherVersion newer_version() {
    auto version = util::this_launcher_version();
    ++version.patch;
    return version;
}

inline std::vector<std::uint8_t> signed_launcher_image(const std::vector<std::uint8_t>& program,
                                                       const util::LauncherVersion& version = newer_version(),
                                                       std::string_view system = platform::kSystemName) {
    auto image = tools::sign_launcher_image(test::dev_update_signing_key(), program, version, system);
    if (!image) throw std::runtime_error(image.error());
    return *image;
}

}  // namespace quill::test
