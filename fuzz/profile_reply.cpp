// Feeds arbitrary bytes to the profile reply reader as the server's answer after a positive status.
// The first byte picks how the input is split into receive calls. A profile that is read must have
// a well-formed identifier and ASCII tokens, and survive its JSON form unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "memory_reader.hpp"
#include "packet/impl/auth_reply.hpp"

namespace {

bool well_formed_uuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place != (c == '-')) return false;
        if (!hyphen_place && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool ascii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    quill::fuzz::MemoryReader in(std::span(data + 1, size - 1), 1 + data[0] % 7);
    auto profile = quill::packet::read_profile(in);
    if (!profile) return 0;
    if (!well_formed_uuid(profile->uuid) || !ascii(profile->token) || !ascii(profile->refresh)) std::abort();
    auto again = quill::decode_json<quill::packet::PlayerProfile>(quill::packet::to_json(*profile));
    if (!again || !(*again == *profile)) std::abort();
    return 0;
}
