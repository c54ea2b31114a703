// Feeds arbitrary bytes to the codec's readers. The first byte picks how the input is split into
// receive calls; each later byte picks the next reader, which consumes what follows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "memory_reader.hpp"
#include "stream/codec.hpp"

using quill::fuzz::MemoryReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill::stream;
    if (size == 0) return 0;
    MemoryReader in(std::span(data + 1, size - 1), 1 + data[0] % 7);
    while (!in.empty()) {
        auto op = read_byte(in);
        if (!op) break;
        bool ok = true;
        switch (*op % 9) {
            case 0: ok = read_bool(in).has_value(); break;
            case 1: ok = read_varint(in).has_value(); break;
            case 2: ok = read_int32(in).has_value(); break;
            case 3: ok = read_int64(in).has_value(); break;
            case 4: ok = read_bytes(in, 1).has_value(); break;
            case 5: {
                auto header = read_int64(in);  // the int64-header form of chunked data
                ok = header && read_bytes(in, static_cast<std::int32_t>(*header)).has_value();
                break;
            }
            case 6: {
                auto text = read_string(in);
                ok = text.has_value();
                break;
            }
            case 7: {
                auto text = read_ascii_string(in);
                if (text) {
                    for (const char c : *text) {
                        if (static_cast<unsigned char>(c) >= 0x80) std::abort();  // the reader let one through
                    }
                }
                ok = text.has_value();
                break;
            }
            default: ok = read_uuid(in).has_value(); break;
        }
        if (!ok) break;
    }
    return 0;
}
