/*
 * Picks the byte-scan form the conversion runs, once per process. defaultByteScan caches the
 * result of chooseByteScan, which takes a form named in the environment or the build's preference.
 * Either choice then passes through availableByteScan, so it never asks for more than the build
 * and processor support. byteScanName gives the spellings that the environment value is matched
 * against.
 */
#include "convert/bytescan.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace delimora {

namespace {

bool processorHasAvx2()
{
#if defined(__SSE2__) && defined(__GNUC__)
    // The processor is probed only on the first call, and the answer is kept in a function-local
    // static for every later call.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

ByteScan chooseByteScan()
{
    if (const char* forced = std::getenv("DELIMORA_BYTE_SCAN")) {
        // An unrecognised value is ignored and the build default applies. A recognised one is
        // still narrowed by availableByteScan, so forcing avx2 on a processor without it runs
        // sse2.
        for (const ByteScan scan : {ByteScan::Portable, ByteScan::Sse2, ByteScan::Avx2}) {
            if (std::strcmp(forced, byteScanName(scan)) == 0)
                return availableByteScan(scan);
        }
    }
#ifdef DELIMORA_PORTABLE
    return ByteScan::Portable;
#else
    return availableByteScan(ByteScan::Avx2);
#endif
}

}  // namespace

ByteScan availableByteScan(ByteScan wanted)
{
    if (!kHaveVectorScan)
        return ByteScan::Portable;
    if (wanted == ByteScan::Avx2 && !processorHasAvx2())
        return ByteScan::Sse2;
    return wanted;
}

ByteScan defaultByteScan()
{
    static const ByteScan chosen = chooseByteScan();
    return chosen;
}

const char* byteScanName(ByteScan scan)
{
    switch (scan) {
    case ByteScan::Sse2:
        return "sse2";
    case ByteScan::Avx2:
        return "avx2";
    case ByteScan::Portable:
        break;
    }
    return "portable";
}

}  // namespace delimora
