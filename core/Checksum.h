#pragma once
// A checksum of bytes, to tell one content of a file from another without
// keeping the content.
#include <cstddef>
#include <cstdint>

// XXH64 of `size` bytes at `data` with seed 0: the 64-bit hash of xxHash,
// as `xxhsum -H64` prints it. It reads some ten gigabytes a second, so that
// checksumming a note as it is loaded costs a few percent of the load.
[[nodiscard]] uint64_t Checksum64(const char *data, size_t size);
