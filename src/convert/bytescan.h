#pragma once

// The conversion looks for a few byte values in two places: line ends as a file is read, and
// the bytes of a line that need escaping as a row is written. Each scan comes in a portable
// form, one byte at a time, and on processors with SSE2 in a vector form that looks at 16
// bytes at once. Both give the same results; the vector form is used unless the build asks
// for the portable one (cmake -DDELIMORA_PORTABLE=ON).
//
//   LineReader reader(input, kDefaultReadBlockSize, ByteScan::Portable);

namespace delimora {

enum class ByteScan { Portable, Vector };

#ifdef __SSE2__
inline constexpr bool kHaveVectorScan = true;
#else
inline constexpr bool kHaveVectorScan = false;
#endif

#if defined(__SSE2__) && !defined(DELIMORA_PORTABLE)
inline constexpr ByteScan kDefaultByteScan = ByteScan::Vector;
#else
inline constexpr ByteScan kDefaultByteScan = ByteScan::Portable;
#endif

// The scan to use when `wanted` is asked for: the portable one where there is no other.
constexpr ByteScan availableByteScan(ByteScan wanted)
{
    return kHaveVectorScan ? wanted : ByteScan::Portable;
}

}  // namespace delimora
