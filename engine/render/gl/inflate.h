// inflate.h - a small raw-deflate (RFC 1951) decoder, for data baked into the
// program compressed (the font atlas): one call, the whole output size known.
#pragma once

#include <cstddef>
#include <cstdint>

namespace era {

// Decodes `in` (a raw deflate stream, no zlib or gzip header) into exactly
// `outSize` bytes at `out`. False when the stream is malformed, ends early, or
// does not fill `out` exactly.
bool inflateRaw(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

}  // namespace era
