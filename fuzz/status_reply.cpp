// Feeds arbitrary bytes to the game server status readers as a server's answers: the status
// answer, then the pong to a fixed payload. The first byte picks how the input is split into
// receive calls. Nothing may be read past the announced text, and a text above the bound is never
// accepted.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "memory_reader.hpp"
#include "server_pinger/status_wire.hpp"

namespace {

// Counts what the readers take, so the bound on the status text can be checked.
class CountingReader final : public quill::stream::ByteReader {
public:
    explicit CountingReader(quill::stream::ByteReader& inner) : inner_(inner) {}
    quill::Result<std::size_t> receive(std::span<std::uint8_t> into) override {
        auto n = inner_.receive(into);
        if (n) taken += *n;
        return n;
    }
    std::size_t taken = 0;

private:
    quill::stream::ByteReader& inner_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill::server_pinger;
    if (size == 0) return 0;
    quill::fuzz::MemoryReader memory(std::span(data + 1, size - 1), 1 + data[0] % 7);
    CountingReader in(memory);
    const auto counts = read_status_answer(in);
    // Three VarInts of at most five bytes each, then the text.
    if (counts && in.taken > 15 + static_cast<std::size_t>(kMaxStatusText)) std::abort();
    if (!counts) return 0;
    (void)read_pong(in, 0x0102030405060708ull);
    return 0;
}
