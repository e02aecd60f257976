// One results record as the exports show it: what it is, every value it holds or the output
// program derives from it (statistics, parameters with standard errors and CV%, secondary
// parameters, moment values), the non-compartmental analysis of its data record and, when
// asked, its points. The wide CSV, the long CDISC-style CSV and the JSON all read this.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pk/output_study.h"
#include "felktool/fit_points.h"
#include "felktool/nca.h"

namespace felk::tool {

struct ExportValue {
  std::string category{};    // "FIT", "MODEL", "SECONDARY", "MOMENTS", "NCA"
  std::string key{};         // the column name: wss, p1, s2, moment_auc, nca_cmax
  std::string code{};        // the PP test code: WSS, P1, S2, MAUC, CMAX
  std::string label{}, unit{};  // "A", "t 1/2 (Ke)", "Cmax", with the unit of the study
  bool labelled = false;     // the wide CSV gives label and unit columns of their own
  bool with_se = false;      // the wide CSV gives _se and _cv_pct columns
  std::optional<double> value{}, se{}, cv_pct{};
  std::string reason{};      // why the value, or its standard error, is missing
  std::string reason_column{};  // where the wide CSV puts the reason
  bool unit_column = false;  // the wide CSV gives the unit (only) a column of its own
};

struct ExportRecord {
  int record_no = 0, data_no = 0, group = 0, subject = 0;  // group 0: user record; subject 0: mean
  std::string region, usubjid, algorithm, weight, model_name;
  std::optional<int> model, compartments;  // none for a moment record
  std::vector<ExportValue> values;
  NcaResult nca;
  std::vector<FitPoint> points;  // when asked for, of fit records (failed ones too)
  // Why a finished fit's parameters are not identifiable from its data, or where a moment
  // record's spline went below zero; failed records have no verdict.
  bool judged = false;
  std::vector<std::string> warnings;
};

struct ExportSettings {
  NcaOptions nca;
  bool points = false;
};

// The non-compartmental analysis of a data record of the study, in the study's units.
NcaResult AnalyseData(const OutputStudy& study, const CtRecord& data, const NcaOptions& options);

// `study.Record` and `study.Data` are the record and its data; `usubjid` the subject's own
// identifier, if it is known.
ExportRecord MakeExportRecord(const OutputStudy& study, const std::string& usubjid,
                              const ExportSettings& settings);

}  // namespace felk::tool
