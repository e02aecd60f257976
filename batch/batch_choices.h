// The batch program's questions: the study's file name, and per dosage group the model and
// the weight, each confirmed.
#pragma once

#include "compute/batch_layout.h"
#include "platform/platform.h"
#include "study_files/title_file.h"

namespace felk::batch {

// The model list and "Select the Option  : " until a confirmed model 1 to 12.
int AskModel(Platform& p, int g);
// The weight list and "Select the Option" until a confirmed weight; returns WeightCode 0 to 2.
int AskWeight(Platform& p, int g);

}  // namespace felk::batch
