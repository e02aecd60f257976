// Upper-tail probability of the F distribution, for the F test between models of the output
// program.
#pragma once

namespace felk {

// P(F > f) with (df1, df2) degrees of freedom, both >= 1, from the finite recurrences of the
// incomplete beta function (exact for integer degrees of freedom). f <= 0 gives 1.
float FUpperTailProbability(float f, int df1, int df2);

}  // namespace felk
