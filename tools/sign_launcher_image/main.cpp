// sign-launcher-image PRIVATE_KEY.pem VERSION SYSTEM PROGRAM OUT
//
// Writes OUT: the launcher program PROGRAM with its VERSION (MAJOR.MINOR.PATCH, the project version
// of the build that made PROGRAM), the SYSTEM it runs on (linux-x86_64 or windows-x86_64) and the
// signature trailer the launcher checks before it saves or starts an update; a launcher takes only
// an image for its own system, of a higher version than its own. The key is the private half of
// the build's update-signing key.

#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "signing.hpp"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: sign-launcher-image PRIVATE_KEY.pem VERSION SYSTEM PROGRAM OUT\n";
        return 2;
    }
    const auto version = quill::util::parse_launcher_version(argv[2]);
    if (!version) {
        std::cerr << "sign-launcher-image: VERSION is MAJOR.MINOR.PATCH, not " << argv[2] << '\n';
        return 2;
    }
    std::ifstream in(argv[4], std::ios::binary);
    if (!in) {
        std::cerr << "sign-launcher-image: cannot read " << argv[4] << '\n';
        return 1;
    }
    const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto image = quill::tools::sign_launcher_image(argv[1], program, *version, argv[3]);
    if (!image) {
        std::cerr << "sign-launcher-image: " << image.error() << '\n';
        return 1;
    }
    std::ofstream out(argv[5], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
    if (!out) {
        std::cerr << "sign-launcher-image: cannot write " << argv[5] << '\n';
        return 1;
    }
    return 0;
}
