// The automatic and batch computations of a study run without screens, by the programs' own
// code, so that the records are the same the screen programs write.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "compute/batch_layout.h"
#include "platform/status.h"

namespace felk::tool {

// The model and weight of a group's batch computation.
using BatchChoice = batch::GroupChoice;

struct ComputeRequest {
  std::string base;
  bool automatic = false;
  // One choice per group, or one for every group; empty: no batch computation.
  std::vector<BatchChoice> batch;
  bool progress = false;  // draw a progress bar on `progress_out`
};

// Runs the requested computations and prints one summary line per record written to `out`;
// `failed_records` counts the failure records among them, each line saying why.
Status ComputeStudy(const ComputeRequest& request, std::ostream& out, std::ostream& progress_out,
                    int& failed_records);

// Refuses, before anything is computed, a request the study cannot take: a --batch model that
// is not a model of the study's route, or a choice count that matches neither 1 nor the groups.
Status CheckComputeRequest(const ComputeRequest& request);

// Empty when model_no is a model of the route; else why not, naming the route's models.
std::string ModelRouteMismatch(int model_no, int route_code);

// "2/3,1/1": model/weight pairs, the weight as the batch program's menu numbers it (1 = 1,
// 2 = 1/C, 3 = 1/C^2). Returns false for any other text.
bool ParseBatchChoices(const std::string& text, std::vector<BatchChoice>& choices);

}  // namespace felk::tool
