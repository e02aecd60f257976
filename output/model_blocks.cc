/*
 * Reads the fit and data records of a group's subjects into SubjectFit values and sorts these into
 * blocks keyed by ModelNo. The vector from ReadGroupFits feeds FirstDamage and SplitByModel, while
 * SubjectResultModels makes a separate pass over the subject records of all groups. Damage travels
 * along as a Status, so one bad record does not stop the reading of the rest.
 */
#include "output/model_blocks.h"

#include <algorithm>

namespace felk {

std::vector<SubjectFit> ReadGroupFits(const OutputStudy& study, int group, int first_of_group) {
  std::vector<SubjectFit> fits;
  for (int j = 1; j <= study.SubjectCount(group); ++j) {
    SubjectFit fit;
    fit.subject = j;
    const int record_no = first_of_group + j;
    const RecordRead results = ReadResults(study, record_no, fit.record);
    NoteDamage(fit.damage, results);
    if (!results) fit.record = ResultsRecord();
    // A slot inside the file that was never written does not carry its own number, so the number
    // is compared before the result is believed.
    fit.has_result = fit.record.RecordNo == record_no && fit.record.HasResult();
    if (fit.record.DataNo >= 1) {
      const RecordRead data = ReadData(study, fit.record.DataNo, fit.data);
      NoteDamage(fit.damage, data);
      if (!data) fit.data = CtRecord();
    }
    fits.push_back(fit);
  }
  return fits;
}

Status FirstDamage(const std::vector<SubjectFit>& fits) {
  Status first;
  for (const SubjectFit& fit : fits) NoteDamage(first, fit.damage);
  return first;
}

std::vector<ModelBlock> SplitByModel(const std::vector<SubjectFit>& fits,
                                     const ResultsRecord& fallback) {
  std::vector<ModelBlock> blocks;
  for (const SubjectFit& fit : fits) {
    if (!fit.has_result) continue;
    const auto same = std::find_if(blocks.begin(), blocks.end(), [&](const ModelBlock& b) {
      return b.ModelNo == fit.record.ModelNo;
    });
    if (same == blocks.end()) blocks.push_back({fit.record.ModelNo, fit.record, {}});
  }
  std::sort(blocks.begin(), blocks.end(),
            [](const ModelBlock& a, const ModelBlock& b) { return a.ModelNo < b.ModelNo; });
  // The step below takes blocks.front(), so there must be at least one block even when no subject
  // has a result.
  if (blocks.empty()) blocks.push_back({fallback.ModelNo, fallback, {}});
  for (const SubjectFit& fit : fits) {
    // The first block is the home of a subject whose ModelNo matches no block, so no subject drops
    // out of the tables.
    ModelBlock* home = &blocks.front();
    for (ModelBlock& block : blocks) {
      if (block.ModelNo == fit.record.ModelNo) home = &block;
    }
    home->Fits.push_back(fit);
  }
  return blocks;
}

ResultModels SubjectResultModels(const OutputStudy& study) {
  ResultModels found;
  std::vector<int>& models = found.models;
  for (int r = study.FirstSubjectRecord; r < study.FirstSubjectRecord + study.SubjectTotal();
       ++r) {
    ResultsRecord record;
    const RecordRead read = ReadResults(study, r, record);
    NoteDamage(found.damage, read);
    if (!read || record.RecordNo != r || !record.HasResult()) continue;
    if (std::find(models.begin(), models.end(), record.ModelNo) == models.end()) {
      models.push_back(record.ModelNo);
    }
  }
  std::sort(models.begin(), models.end());
  return found;
}

}  // namespace felk
