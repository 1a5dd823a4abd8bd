/*
 * Turns what the tables hold (a first curve, a last curve, one grey level) into a row function
 * instantiated for just that case, so no pixel loop has to test for it.
 */
#include "imaging/fixed_point_rows_sse2.h"

namespace Imaging::FixedPointRows {
namespace {

template <bool kFirst, bool kLast>
RowRunner portableFor(const Tables& t) {
    if constexpr (kLast) {
        if (t.greyLast) return runRowPortable<kFirst, kLast, true>;
        if constexpr (!kFirst) return runRowMatrixLast;
    }
    return runRowPortable<kFirst, kLast>;
}

}  // namespace

RowRunner portableRunner(const Tables& t) {
    if (t.hasFirst) return t.hasLast ? portableFor<true, true>(t) : portableFor<true, false>(t);
    return t.hasLast ? portableFor<false, true>(t) : portableFor<false, false>(t);
}

}  // namespace Imaging::FixedPointRows
