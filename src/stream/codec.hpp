#pragma once
// Readers and writers of the launcher protocol's primitive values. No buffering: every primitive
// talks to its end directly. Failures are values (a category and a message), never exceptions.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "stream/byte_io.hpp"

namespace quill::stream {

// The most bytes one byte array may announce. The largest legitimate array is a file chunk or a
// launcher image chunk; the server sends those in pieces well below this, so a larger
// announcement is treated as hostile and refused before anything is allocated.
inline constexpr std::size_t kMaxArrayLength = 64u * 1024u * 1024u;

// Maxima of the written fields.
inline constexpr std::size_t kMaxEncryptedField = 2048;
inline constexpr std::size_t kMaxBigInteger = 257;

using Uuid = std::array<std::uint8_t, 16>;
std::string uuid_to_string(const Uuid& uuid);  // 8-4-4-4-12 lowercase hex

Result<void> read_exact(ByteReader& in, std::span<std::uint8_t> into);
Result<std::uint8_t> read_byte(ByteReader& in);
Result<bool> read_bool(ByteReader& in);
Result<std::int32_t> read_varint(ByteReader& in);
Result<std::int32_t> read_int32(ByteReader& in);
Result<std::int64_t> read_int64(ByteReader& in);
// size_hint < 0: exactly -size_hint bytes, no prefix; size_hint >= 0: a VarInt length prefix.
// A length above `max_length` is refused before anything is allocated.
Result<std::vector<std::uint8_t>> read_bytes(ByteReader& in, std::int32_t size_hint,
                                             std::size_t max_length = kMaxArrayLength);
Result<std::string> read_string(ByteReader& in, std::size_t max_length = kMaxArrayLength);
Result<std::string> read_ascii_string(ByteReader& in, std::size_t max_length = kMaxArrayLength);
Result<Uuid> read_uuid(ByteReader& in);

Result<void> write_all(ByteWriter& out, std::span<const std::uint8_t> bytes);
Result<void> write_byte(ByteWriter& out, std::uint8_t b);
Result<void> write_bool(ByteWriter& out, bool v);
// The short length form, for lengths up to 2048.
Result<void> write_varint_length(ByteWriter& out, std::uint32_t n);
// The general form for any non-negative 32-bit value.
Result<void> write_varint(ByteWriter& out, std::uint32_t n);
Result<void> write_string(ByteWriter& out, std::string_view s, std::size_t max);
Result<void> write_bytes(ByteWriter& out, std::span<const std::uint8_t> b, std::size_t max);
// `magnitude`: the number's unsigned big-endian bytes (leading zero bytes allowed).
Result<void> write_bigint(ByteWriter& out, std::span<const std::uint8_t> magnitude);
Result<void> write_int32_be(ByteWriter& out, std::int32_t v);
Result<void> write_int64_be(ByteWriter& out, std::int64_t v);

// The big-integer wire form of a magnitude: minimal, with a 0x00 in front when the top bit is set.
std::vector<std::uint8_t> bigint_bytes(std::span<const std::uint8_t> magnitude);

}  // namespace quill::stream
