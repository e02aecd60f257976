// The record the simplified output prints for weight W (1-3): the model the F test of the mean
// data prefers.
#pragma once

#include "output/f_test_table.h"

namespace felk {

// 0 when no rule applies (a comparison was not made or had no degrees of freedom).
int ChooseSimplifiedRecord(const FTestTables& tables, int weight, int fits_per_group);

}  // namespace felk
