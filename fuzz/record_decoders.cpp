// Feeds arbitrary text to the strict JSON parser and the configuration record decoders. Whatever
// decodes must encode and decode back to the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/records.hpp"

namespace {

template <class Record>
void check(const quill::Json& json) {
    auto record = quill::decode_json<Record>(json);
    if (!record) return;
    auto again = quill::decode_json<Record>(quill::config::to_json(*record));
    if (!again || !(*again == *record)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = quill::parse_json(text);
    if (!parsed) return 0;
    if (!parsed->duplicates.empty()) {
        if (quill::parse_json_strict(text)) std::abort();  // strict parsing must refuse what has duplicates
        return 0;
    }
    check<quill::config::Settings>(parsed->value);
    check<quill::config::Config>(parsed->value);
    check<quill::config::ProtocolEnv>(parsed->value);
    return 0;
}
