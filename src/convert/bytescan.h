#pragma once

// The conversion looks for a few byte values in two places: line ends as a file is read, and
// the bytes of a line that need escaping as a row is written. Each scan comes in a portable
// form, one byte at a time, and on x86-64 in two vector forms: SSE2, 16 bytes at once, and
// AVX2, 32 at once. All give the same results. The form is chosen once, at the first use:
// AVX2 where the processor has it, else SSE2; the portable form in a build that asks for it
// (cmake -DDELIMORA_PORTABLE=ON) or where the compiler offers no vectors. The environment
// variable DELIMORA_BYTE_SCAN (portable, sse2 or avx2) forces one form, to test each; a form
// the processor lacks falls back to the next narrower one.
//
//   LineReader reader(input, kDefaultReadBlockSize, ByteScan::Portable);

namespace delimora {

enum class ByteScan { Portable, Sse2, Avx2 };

#ifdef __SSE2__
inline constexpr bool kHaveVectorScan = true;
#else
inline constexpr bool kHaveVectorScan = false;
#endif

// The scan to use when `wanted` is asked for: the widest this processor and build can run
// that is no wider.
ByteScan availableByteScan(ByteScan wanted);

// The form the conversion uses, chosen once (see above).
ByteScan defaultByteScan();

// "portable", "sse2" or "avx2".
const char* byteScanName(ByteScan scan);

}  // namespace delimora
