// libFuzzer's entry for one fuzzer; the build names its body in TARNWICK_FUZZ_TARGET.
#include "fuzz/FuzzTargets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (!TARNWICK_FUZZ_TARGET(pData, nSize))
        std::abort();
    return 0;
}
