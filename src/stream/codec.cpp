/*
 * Turns the protocol's primitive values into bytes and back over a ByteReader or ByteWriter. Reads
 * go through read_exact and writes through write_all, the two loops that absorb partial receives
 * and sends. Fixed-width integers travel big-endian, while lengths travel as VarInts, lowest seven
 * bits first. No state is kept between calls, so a value that fails halfway leaves its first bytes
 * already consumed or sent, and the stream no longer stands at the start of a value.
 */
#include "stream/codec.hpp"

#include <algorithm>
#include <limits>

#include "common/utf8.hpp"

namespace quill::stream {
namespace {

// Caps what one receive call is asked for; read_exact loops, so a larger span is still filled, in
// several calls.
constexpr std::size_t kMaxReceivePerCall = std::numeric_limits<std::int32_t>::max();

std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

template <std::size_t N>
Result<std::array<std::uint8_t, N>> read_array(ByteReader& in) {
    std::array<std::uint8_t, N> bytes{};
    if (auto r = read_exact(in, bytes); !r) return std::unexpected(r.error());
    return bytes;
}

// A hint of 0 selects the length-prefixed form of read_bytes.
Result<std::vector<std::uint8_t>> read_prefixed(ByteReader& in, std::size_t max_length) { return read_bytes(in, 0, max_length); }

}  // namespace

// A hyphen goes in front of bytes 4, 6, 8 and 10; 32 hex digits and 4 hyphens make the 36
// characters reserved.
std::string uuid_to_string(const Uuid& uuid) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[uuid[i] >> 4];
        out += kHex[uuid[i] & 0x0F];
    }
    return out;
}

// An empty span succeeds without touching the reader, which is how zero-length values pass.
Result<void> read_exact(ByteReader& in, std::span<std::uint8_t> into) {
    while (!into.empty()) {
        const auto got = in.receive(into.first(std::min(into.size(), kMaxReceivePerCall)));
        if (!got) return std::unexpected(got.error());
        // Zero means the peer has closed; without this check the span would not shrink and the
        // loop would spin.
        if (*got == 0) return fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
        into = into.subspan(*got);
    }
    return {};
}

Result<std::uint8_t> read_byte(ByteReader& in) {
    auto b = read_array<1>(in);
    if (!b) return std::unexpected(b.error());
    return (*b)[0];
}

Result<bool> read_bool(ByteReader& in) {
    auto b = read_byte(in);
    if (!b) return std::unexpected(b.error());
    if (*b > 1) return fail(ErrorKind::InvalidData, "Invalid boolean: " + std::to_string(*b));
    return *b == 1;
}

// Each byte carries seven bits, lowest group first, and its top bit says that another follows: AC
// 02 gives 44 + 2 * 128 = 300. Negative values take five bytes: FF FF FF FF 0F is -1, so callers
// that need a length must check the sign.
Result<std::int32_t> read_varint(ByteReader& in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        auto b = read_byte(in);
        if (!b) return std::unexpected(b.error());
        if (i == 4) {
            // A fifth byte that still announces another is refused, so at most five bytes are
            // consumed.
            if (*b & 0x80) return fail(ErrorKind::InvalidData, "VarInt too large");
            // Only the low four bits fit; the upper three fall off the 32-bit word.
            value |= static_cast<std::uint32_t>(*b) << 28;
            break;
        }
        value |= static_cast<std::uint32_t>(*b & 0x7F) << (7 * i);
        if (!(*b & 0x80)) break;
    }
    return static_cast<std::int32_t>(value);
}

// Big-endian: 00 00 01 00 gives 256. The shifts run on an unsigned word, and the sign appears only
// in the final cast.
Result<std::int32_t> read_int32(ByteReader& in) {
    auto b = read_array<4>(in);
    if (!b) return std::unexpected(b.error());
    std::uint32_t v = 0;
    for (const auto byte : *b) v = (v << 8) | byte;
    return static_cast<std::int32_t>(v);
}

Result<std::int64_t> read_int64(ByteReader& in) {
    auto b = read_array<8>(in);
    if (!b) return std::unexpected(b.error());
    std::uint64_t v = 0;
    for (const auto byte : *b) v = (v << 8) | byte;
    return static_cast<std::int64_t>(v);
}

Result<std::vector<std::uint8_t>> read_bytes(ByteReader& in, std::int32_t size_hint, std::size_t max_length) {
    std::int64_t length = 0;
    if (size_hint < 0) {
        // The one negative hint with no positive 32-bit counterpart is refused; the others are
        // widened to 64 bits before they are negated.
        if (size_hint == std::numeric_limits<std::int32_t>::min()) {
            return fail(ErrorKind::InvalidData, "Invalid size hint -2147483648");
        }
        length = -static_cast<std::int64_t>(size_hint);
    } else {
        auto prefix = read_varint(in);
        if (!prefix) return std::unexpected(prefix.error());
        // Checked before the cast to unsigned below, which would turn -1 into an enormous length.
        if (*prefix < 0) return fail(ErrorKind::InvalidData, "Invalid length");
        length = *prefix;
    }
    if (static_cast<std::uint64_t>(length) > max_length) {
        return fail(ErrorKind::InvalidData, "Length " + std::to_string(length) + " exceeds the limit of " +
                                                     std::to_string(max_length) + " bytes");
    }
    // Grown in steps as the bytes arrive, never to the announced length up front: a peer that
    // announces 64 MiB and sends nothing costs one step, not 64 MiB.
    constexpr std::size_t kStep = 64 * 1024;
    std::vector<std::uint8_t> bytes;
    std::size_t filled = 0;
    const auto total = static_cast<std::size_t>(length);
    while (filled < total) {
        // The step is 64 KiB until that much has arrived, then doubles what is there, so large
        // arrays need few resizes. A length of 200 KiB is read as 64, 64 and 72 KiB.
        const std::size_t step = std::min(total - filled, std::max(kStep, filled));
        bytes.resize(filled + step);
        if (auto r = read_exact(in, std::span(bytes).subspan(filled, step)); !r) return std::unexpected(r.error());
        filled += step;
    }
    return bytes;
}

// The limit counts bytes, not characters. The text is checked after all its bytes were read, so a
// refusal for bad UTF-8 leaves the reader just past the string.
Result<std::string> read_string(ByteReader& in, std::size_t max_length) {
    auto bytes = read_prefixed(in, max_length);
    if (!bytes) return std::unexpected(bytes.error());
    std::string text(bytes->begin(), bytes->end());
    if (auto bad = utf8_error(text)) return fail(ErrorKind::InvalidData, std::move(*bad));
    return text;
}

Result<std::string> read_ascii_string(ByteReader& in, std::size_t max_length) {
    auto bytes = read_prefixed(in, max_length);
    if (!bytes) return std::unexpected(bytes.error());
    for (const auto b : *bytes) {
        if (b >= 0x80) return fail(ErrorKind::InvalidData, "Non-ASCII characters detected");
    }
    return std::string(bytes->begin(), bytes->end());
}

// Sixteen raw bytes without a prefix, kept in wire order, so uuid_to_string prints them as they
// arrived.
Result<Uuid> read_uuid(ByteReader& in) {
    auto high = read_array<8>(in);
    if (!high) return std::unexpected(high.error());
    auto low = read_array<8>(in);
    if (!low) return std::unexpected(low.error());
    Uuid uuid{};
    std::copy(high->begin(), high->end(), uuid.begin());
    std::copy(low->begin(), low->end(), uuid.begin() + 8);
    return uuid;
}

// A send may accept only part of the bytes; the rest is offered again until none is left.
Result<void> write_all(ByteWriter& out, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto sent = out.send(bytes);
        if (!sent) return std::unexpected(sent.error());
        if (*sent == 0) return fail(ErrorKind::WriteZero, "failed to write whole buffer");
        bytes = bytes.subspan(*sent);
    }
    return {};
}

Result<void> write_byte(ByteWriter& out, std::uint8_t b) { return write_all(out, std::span(&b, 1)); }

Result<void> write_bool(ByteWriter& out, bool v) { return write_byte(out, v ? 1 : 0); }

// Two bytes hold 14 bits, so the form is exact up to 16383; the `max` given to write_string and
// write_bytes has to stay within that. A length of 300 goes out as AC 02, which read_varint reads
// back.
Result<void> write_varint_length(ByteWriter& out, std::uint32_t n) {
    if (n < 128) return write_byte(out, static_cast<std::uint8_t>(n));
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>((n & 0x7F) | 0x80), static_cast<std::uint8_t>(n >> 7)};
    return write_all(out, bytes);
}

Result<void> write_varint(ByteWriter& out, std::uint32_t n) {
    std::array<std::uint8_t, 5> bytes{};
    std::size_t count = 0;
    // The body runs at least once, so 0 still goes out as one 00 byte.
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n != 0) b |= 0x80;
        bytes[count++] = b;
    } while (n != 0);
    return write_all(out, std::span(bytes).first(count));
}

Result<void> write_string(ByteWriter& out, std::string_view s, std::size_t max) {
    // Checked before the prefix goes out, so a refused string leaves the stream untouched.
    if (s.size() > max) return fail(ErrorKind::InvalidData, "String too long");
    if (auto r = write_varint_length(out, static_cast<std::uint32_t>(s.size())); !r) return r;
    return write_all(out, as_bytes(s));
}

Result<void> write_bytes(ByteWriter& out, std::span<const std::uint8_t> b, std::size_t max) {
    if (b.size() > max) return fail(ErrorKind::InvalidData, "Length exceeds maximum");
    if (auto r = write_varint_length(out, static_cast<std::uint32_t>(b.size())); !r) return r;
    return write_all(out, b);
}

// Leading zeros are dropped first, then one is put back if needed: 00 00 80 becomes 00 80, 00 7F
// becomes 7F, and an empty or all-zero magnitude becomes a single 00.
std::vector<std::uint8_t> bigint_bytes(std::span<const std::uint8_t> magnitude) {
    std::size_t first = 0;
    while (first < magnitude.size() && magnitude[first] == 0) ++first;
    std::vector<std::uint8_t> bytes;
    if (first == magnitude.size()) return {0x00};
    // A set top bit would read as a negative number in two's complement.
    if (magnitude[first] >= 0x80) bytes.push_back(0x00);
    bytes.insert(bytes.end(), magnitude.begin() + static_cast<std::ptrdiff_t>(first), magnitude.end());
    return bytes;
}

// The limit applies to the wire form: a 256-byte magnitude with its top bit set grows to 257 bytes
// and just fits.
Result<void> write_bigint(ByteWriter& out, std::span<const std::uint8_t> magnitude) {
    return write_bytes(out, bigint_bytes(magnitude), kMaxBigInteger);
}

Result<void> write_int32_be(ByteWriter& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                                            static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
    return write_all(out, bytes);
}

Result<void> write_int64_be(ByteWriter& out, std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    std::array<std::uint8_t, 8> bytes{};
    // The shift falls from 56 to 0, so the highest byte goes first, as read_int64 expects.
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(u >> (56 - 8 * i));
    return write_all(out, bytes);
}

}  // namespace quill::stream
