/*
 * Fits profiles through the package's own batch computation by writing them as study files,
 * running the batch on these and reading the results file back. FitWithBatchComputation gathers
 * the profiles of one model at a time, and ComputeModel turns them into one study with a group per
 * weight. Results return through pointers into the caller's vector, so the order of the subjects
 * ties each record to its profile.
 */
#include "tests/validation/package_batch.h"

#include "compute/batch_subject.h"
#include "study_files/study_files.h"
#include "tests/validation/temporary_folder.h"

namespace felk::validation {

// The lengths are not checked here: a profile needs a concentration for each time and no more
// pairs than the record can hold.
CtRecord CurveRecord(const Profile& p, int group, int subjects) {
  CtRecord r;
  r.RouteCode = p.RouteCode;
  r.GroupSubjectCount = subjects;
  r.Dose = p.Dose;
  r.GroupNo = group;
  r.InfusionTime = p.InfusionTime;
  r.PairCount = static_cast<int>(p.Times.size());
  for (std::size_t k = 0; k < p.Times.size(); ++k) {
    r.Times[k] = p.Times[k];
    r.Concentrations[k] = p.Concentrations[k];
  }
  return r;
}

namespace {

// Groups count from 1 and weight codes from 0, so group g is fitted with weight g - 1.
constexpr int kWeights = 3;

// One study per model: a dosage group per weight, each holding every profile of the model as
// its subjects, so that one batch run fits them all.
Status WriteStudy(const std::vector<const Profile*>& subjects, const StudyFileNames& names) {
  const int n = static_cast<int>(subjects.size());
  StudyTitle title = BlankStudyTitle();
  title.RouteCode = subjects.front()->RouteCode;
  title.RouteName = RouteNameOf(title.RouteCode);
  title.GroupCount = kWeights;
  for (int g = 0; g < kWeights; ++g) {
    // The title takes route, dose and infusion time from the first profile; each subject's own
    // record below carries its own values.
    title.GroupTable[static_cast<std::size_t>(g)] = {n, subjects.front()->Dose,
                                                     subjects.front()->InfusionTime};
  }
  title.SubjectTotal = kWeights * n;
  if (Status s = WriteTitle(names.title, title); !s) return s;
  DataFile data;
  if (Status s = data.Open(names.data, true); !s) return s;
  for (int g = 1; g <= kWeights; ++g) {
    // Records 1 to 3 belong to the groups themselves and carry the first profile's curve with the
    // group's subject count.
    if (Status s = data.Write(g, CurveRecord(*subjects.front(), g, n)); !s) return s;
  }
  for (int g = 1; g <= kWeights; ++g) {
    for (int j = 1; j <= n; ++j) {
      const CtRecord r = CurveRecord(*subjects[static_cast<std::size_t>(j - 1)], g, n);
      if (Status s = data.Write(SubjectDataRecord(title, g, j), r); !s) return s;
    }
  }
  // Closed before ComputeModel hands the file to the batch run.
  data.Close();
  return Status::Ok();
}

Status ComputeModel(int model, const std::vector<const Profile*>& subjects,
                    std::vector<PackageFits*>& into) {
  const StudyFileNames names = StudyFilesFor("VALID" + std::to_string(model));
  if (Status s = WriteStudy(subjects, names); !s) return s;
  batch::BatchStudy study;
  if (Status s = ReadTitle(names.title, study.Title); !s) return s;
  study.DataFile = names.data;
  study.ResultsFile = names.results;
  for (int g = 0; g < kWeights; ++g) study.Choices[static_cast<std::size_t>(g)] = {model, g};
  batch::BatchObserver silent;
  if (Status s = batch::ComputeAllSubjects(study, silent); !s) return s;

  ResultsFile results;
  if (Status s = results.OpenForReading(names.results); !s) return s;
  for (int g = 1; g <= kWeights; ++g) {
    for (std::size_t j = 0; j < subjects.size(); ++j) {
      ResultsRecord r;
      const int record_no = study.Layout.SubjectFitRecord(g, static_cast<int>(j) + 1);
      if (Status s = results.Read(record_no, r); !s) return s;
      // into[j] belongs to subjects[j], and the entry within it is the weight code.
      PackageFit& fit = (*into[j])[static_cast<std::size_t>(g - 1)];
      // A stored result with a non-finite value counts as no result.
      fit.HasResult = r.HasResult() && ResultsRecordFinite(r);
      fit.AlgorithmCode = r.AlgorithmCode;
      fit.ModelNo = r.ModelNo;
      fit.Wss = r.Wss;
      fit.Params = r.Params;
    }
  }
  results.Close();
  return Status::Ok();
}

}  // namespace

bool FitWithBatchComputation(const std::vector<Profile>& profiles, std::vector<PackageFits>& fits,
                             std::string& error) {
  // Sized once before pointers to its elements are taken; resizing it later would leave them
  // dangling. Profiles with a model outside 1 to 12 keep these default entries.
  fits.assign(profiles.size(), PackageFits{});
  const TemporaryFolder folder;
  for (int model = 1; model <= 12; ++model) {
    std::vector<const Profile*> subjects;
    std::vector<PackageFits*> into;
    for (std::size_t k = 0; k < profiles.size(); ++k) {
      if (profiles[k].ModelNo != model) continue;
      subjects.push_back(&profiles[k]);
      into.push_back(&fits[k]);
    }
    if (subjects.empty()) continue;
    if (Status s = ComputeModel(model, subjects, into); !s) {
      error = s.message;
      // The first failing model ends the run; models already done keep their results, later ones
      // their defaults.
      return false;
    }
  }
  return true;
}

}  // namespace felk::validation
