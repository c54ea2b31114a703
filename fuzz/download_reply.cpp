// Feeds arbitrary bytes to the download reply readers as the server's answers to a run of file
// requests: per file the two booleans (and the announced size), then chunks until a zero header.
// The first byte picks how the input is split into receive calls. Every input ends in a failure or
// at its end, and no chunk is ever larger than the codec's cap.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "memory_reader.hpp"
#include "packet/impl/download_reply.hpp"
#include "stream/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill::packet;
    if (size == 0) return 0;
    quill::fuzz::MemoryReader in(std::span(data + 1, size - 1), 1 + data[0] % 7);
    while (true) {
        auto answer = read_file_answer(in);
        if (!answer) return 0;
        if (*answer != FileAnswer::Contents) continue;
        while (true) {
            auto chunk = read_chunk(in);
            if (!chunk) return 0;
            if (!*chunk) break;
            if ((*chunk)->size() > quill::stream::kMaxArrayLength) std::abort();
        }
    }
}
