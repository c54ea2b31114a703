// Feeds arbitrary bytes to the catalogue reply reader as the server's answer after the token. The
// first byte picks how the input is split into receive calls. Every build that is read must carry
// plain folder names and survive its JSON form (as the interface receives it) unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "memory_reader.hpp"
#include "packet/impl/output_reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quill::packet;
    if (size == 0) return 0;
    quill::fuzz::MemoryReader in(std::span(data + 1, size - 1), 1 + data[0] % 7);
    auto outputs = read_catalogue(in);
    if (!outputs) return 0;
    for (const quill::catalogue::Output& output : *outputs) {
        if (!quill::catalogue::is_plain_folder_name(output.id) || !quill::catalogue::is_plain_folder_name(output.dir_name)) std::abort();
    }
    auto again = quill::parse_json_strict(quill::catalogue::to_json(*outputs).dump());
    if (!again) std::abort();
    auto decoded = quill::decode_json<std::vector<quill::catalogue::Output>>(*again);
    if (!decoded || !(*decoded == *outputs)) std::abort();
    return 0;
}
