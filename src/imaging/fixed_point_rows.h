#pragma once

#include "imaging/fixed_point_kernel.h"

#include <cstdint>

// The rows of FixedPointKernel, one file per instruction set. Each variant
// gives the function that runs one row of pixels for the shape its tables
// were built for ([curve] matrix [curve]).
#if defined(__x86_64__) || defined(__i386__)
#define ORLUNE_HAS_X86_KERNELS 1
#endif

namespace Imaging::FixedPointRows {

using Tables = FixedPointKernel::Tables;

// One row of `width` pixels from `in` to `out`.
using RowRunner = void (*)(const Tables&, const std::uint32_t* in, std::uint32_t* out, int width);

RowRunner portableRunner(const Tables& t);

#ifdef ORLUNE_HAS_X86_KERNELS
// Only for processors that have the instructions (see FixedPointKernel::variantsOnThisMachine).
RowRunner avx2Runner(const Tables& t);
RowRunner avx512vbmiRunner(const Tables& t);
// A curve alone (see FixedPointKernel::runByteCurves), sixteen pixels at a time.
void runByteCurvesAvx512vbmi(const FixedPointKernel::ByteCurves& curves, const std::uint32_t* in, std::uint32_t* out, int width);
#endif

}  // namespace Imaging::FixedPointRows
