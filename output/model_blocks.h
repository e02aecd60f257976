// The subjects of a dosage group split by the model each one was fitted with, so that the batch
// tables never pool the parameters of different models under one heading.
#pragma once

#include <vector>

#include "pk/output_study.h"

namespace felk {

struct SubjectFit {
  int subject = 0;  // j within its group
  bool has_result = false;
  ResultsRecord record;
  CtRecord data;  // the subject's own data record: its dose and infusion time
  Status damage;  // a damaged record met reading the two
};

// The first damage met reading `fits`.
Status FirstDamage(const std::vector<SubjectFit>& fits);

// The fit records of the subjects of group g, in subject order; `first_of_group` is the record
// before the group's first fit.
std::vector<SubjectFit> ReadGroupFits(const OutputStudy& study, int group, int first_of_group);

struct ModelBlock {
  int ModelNo = 0;
  ResultsRecord Model;            // a record of the block's model: its sheet heads the block
  std::vector<SubjectFit> Fits;   // in subject order
};

// One block per model that a result of the group holds, in ascending model order. A subject
// without a result joins the block of the model it was tried with, else the first block; a
// group without any result is one block of `fallback`, the model whose labels are in force.
std::vector<ModelBlock> SplitByModel(const std::vector<SubjectFit>& fits,
                                     const ResultsRecord& fallback);

// The models held by the results of all subject fit records, ascending, and the first damaged
// record met.
struct ResultModels {
  std::vector<int> models;
  Status damage;
};
ResultModels SubjectResultModels(const OutputStudy& study);

}  // namespace felk
