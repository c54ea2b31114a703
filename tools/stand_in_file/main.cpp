// stand-in-file PATH BYTES SEED
//
// Writes BYTES pseudo-random bytes to PATH, drawn from std::mt19937_64 seeded by the bytes of the
// text SEED through std::seed_seq. Both are fixed by the C++ standard, so the same arguments give
// the same file on every platform and every build. The build makes the development data's large
// stand-in files with it, so that they need not be committed.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

int usage(std::string_view problem) {
    std::cerr << "stand-in-file: " << problem << "\nusage: stand-in-file PATH BYTES SEED\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage("expected three arguments");
    const std::string_view path = argv[1];
    const std::string_view count_text = argv[2];
    const std::string_view seed_text = argv[3];
    std::uint64_t count = 0;
    const auto parsed = std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
    if (parsed.ec != std::errc() || parsed.ptr != count_text.data() + count_text.size()) {
        return usage("not a byte count: " + std::string(count_text));
    }

    std::vector<std::uint32_t> seed_words(seed_text.begin(), seed_text.end());
    std::seed_seq seed(seed_words.begin(), seed_words.end());
    std::mt19937_64 generator(seed);

    std::ofstream out{std::string(path), std::ios::binary | std::ios::trunc};
    if (!out) {
        std::cerr << "stand-in-file: cannot write " << path << '\n';
        return 1;
    }
    std::vector<char> block(1 << 20);
    for (std::uint64_t left = count; left > 0;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        // Eight bytes per draw, lowest first, so the bytes do not depend on the machine's byte order.
        for (std::size_t i = 0; i < size; i += 8) {
            std::uint64_t word = generator();
            for (std::size_t j = i; j < std::min(size, i + 8); ++j, word >>= 8) block[j] = static_cast<char>(word & 0xFF);
        }
        out.write(block.data(), static_cast<std::streamsize>(size));
        left -= size;
    }
    out.close();
    if (!out) {
        std::cerr << "stand-in-file: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}
