// sign-launcher-image PRIVATE_KEY.pem VERSION PROGRAM OUT
//
// Writes OUT: the launcher program PROGRAM with its VERSION (MAJOR.MINOR.PATCH, the project version
// of the build that made PROGRAM) and the signature trailer the launcher checks before it saves or
// starts an update; a launcher takes only an image of a higher version than its own. The key is
// the private half of the build's update-signing key.

#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "signing.hpp"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: sign-launcher-image PRIVATE_KEY.pem VERSION PROGRAM OUT\n";
        return 2;
    }
    const auto version = quill::util::parse_launcher_version(argv[2]);
    if (!version) {
        std::cerr << "sign-launcher-image: VERSION is MAJOR.MINOR.PATCH, not " << argv[2] << '\n';
        return 2;
    }
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::cerr << "sign-launcher-image: cannot read " << argv[3] << '\n';
        return 1;
    }
    const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto image = quill::tools::sign_launcher_image(argv[1], program, *version);
    if (!image) {
        std::cerr << "sign-launcher-image: " << image.error() << '\n';
        return 1;
    }
    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
    if (!out) {
        std::cerr << "sign-launcher-image: cannot write " << argv[4] << '\n';
        return 1;
    }
    return 0;
}
