/*
 * Turns a request for repeated doses into a simulated curve, based on one fit record of a computed
 * study. Simulate checks the options before it opens a file, loads the record and its data, has
 * the regimen checked and computed, and then writes it as text, csv or json. Requests that cannot
 * be met end with the usage status, while files that cannot be read and failed computations end
 * with the failure status. ParseRegimen reads the same dose, interval and count from one short
 * text and shares the number parsing.
 */
#include "felktool/simulate_command.h"

#include <climits>
#include <cmath>
#include <optional>
#include <utility>

#include "felktool/open_study.h"
#include "felktool/option_values.h"
#include "felktool/simulate_output.h"
#include "felktool/tool_args.h"
#include "felktool/tool_main.h"
#include "engine/model_catalog.h"

namespace felk::tool {
namespace {

// Goes to the normal output when help is asked for, and to the error stream when BASE or a
// required option is missing.
constexpr const char* kSimulateHelp =
    "usage: felktool simulate BASE --record N --dose D --tau T --doses K [--infusion TINF]\n"
    "                [--until H] [--step H] [--format text|csv|json] [--output FILE]\n"
    "\n"
    "The curve of K doses of D (in the study's dose unit) every T, from the fit in results\n"
    "record N (models 1-12, a group's mean data or a subject). Models 1-9: the sum of the\n"
    "record's fitted curve, scaled from its own dose to D, shifted to each dose time; each dose\n"
    "keeps the lag time of models 6 and 8 and, for models 4 and 5, lasts the record's infusion\n"
    "time unless --infusion gives another. The steady state is in closed form. Models 10-12\n"
    "(Michaelis-Menten) are integrated through the doses with the engine's integrator: no\n"
    "superposition, and the steady state is that of the last whole dosing interval, reached or\n"
    "not within the curve.\n"
    "The curve runs from 0 to K T + T (or --until H) at --step H (T / 100 unless given), with\n"
    "every dose time and each dose's peak time, found on a grid of 0.01 time units.\n"
    "Values for the first dose and at steady state: cmax, tmax (after the dose), cmin (the\n"
    "trough just before the next dose), cavg = AUC(tau) / T, auc_tau, fluctuation_pct =\n"
    "100 (Cmax - Cmin) / Cavg; at steady state also accumulation_ratio (AUC(tau),ss over the\n"
    "first dose's AUC(0-tau)) and time_to_90pct (until a trough reaches 90 % of the steady-state\n"
    "trough).\n"
    "text (the default) prints a short table, csv the curve (time, conc, dose: the doses given\n"
    "by that time), json everything with the units. Bad requests exit with status 2: T of 0 or\n"
    "below, 0 doses, a negative dose, a record of moments or without a fit, a failed fit, or a\n"
    "step that gives more than 1000000 points.\n";

// A whole number, which may be 0 or below (the regimen's checks say why that is refused).
std::optional<int> WholeOf(const std::string& text) {
  const std::optional<double> v = OptionNumber(text);
  // The range is tested before the cast, which is undefined for a value that does not fit an int.
  // 2.5 fails because its floor is 2; a NaN fails because it differs from everything, its own
  // floor included.
  if (!v || *v != std::floor(*v) || *v > INT_MAX || *v < INT_MIN) return std::nullopt;
  return static_cast<int>(*v);
}

// Returns the status as well as printing, so a caller can refuse and leave in one statement.
int Refused(const std::string& message, std::ostream& err) {
  err << "felktool: " << message << "\n";
  return kExitUsage;
}

// The fit record N of BASE with its data record and the study's units; a record that cannot
// give a regimen is refused (exit status 2), a study that cannot be read fails (1).
int LoadRecord(const std::string& base, int record_no, OutputStudy& study, std::ostream& err) {
  // The results are read only if the study opened; a failure of either step reaches the one
  // message below.
  Status s = OpenComputedStudy(base, study);
  RecordRead read;
  if (s) {
    read = ReadResults(study, record_no, study.Record);
    s = read.status;
  }
  if (!s) {
    err << "felktool: " << s.message << "\n";
    return kExitFailed;
  }
  // The number stored in the record tells whether it was written: one that differs from the number
  // asked for means there are no results at that place.
  if (study.Record.RecordNo != record_no)
    return Refused("record " + std::to_string(record_no) + " is not written in " +
                       study.ResultsFileName,
                   err);
  // A record without a result or a data number still loads with success and without its data;
  // CheckRegimen then decides whether it can be used.
  if (study.Record.DataNo >= 1 && study.Record.HasResult()) {
    if (RecordRead data = ReadData(study, study.Record.DataNo, study.Data); !data) {
      err << "felktool: " << data.status.message << "\n";
      return kExitFailed;
    }
  }
  return kExitOk;
}

}  // namespace

// Takes exactly three parts, dose/interval/count. In "100/12/5" the slashes are at 3 and 6, giving
// 100, 12 and 5; "100/12" and "100/12/5/1" return false. Only the form is judged: "100/12/0"
// returns true with 0 doses.
bool ParseRegimen(const std::string& text, RegimenRequest& request) {
  const std::size_t a = text.find('/');
  // With no first slash, b takes over npos; searching from a + 1 would wrap round to the start of
  // the text.
  const std::size_t b = a == std::string::npos ? a : text.find('/', a + 1);
  if (b == std::string::npos || text.find('/', b + 1) != std::string::npos) return false;
  const auto dose = OptionNumber(text.substr(0, a));
  const auto tau = OptionNumber(text.substr(a + 1, b - a - 1));
  const auto doses = WholeOf(text.substr(b + 1));
  if (!dose || !tau || !doses) return false;
  // Set only after all three parts have parsed, so a false return leaves the request as it was.
  request.Dose = *dose;
  request.Tau = *tau;
  request.Doses = *doses;
  return true;
}

// Keep the order of the steps: options first, then the study, the regimen check, the computation
// and last the output. A refused request then leaves without having begun any output.
int Simulate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  const std::map<std::string, bool> known = {
      {"--record", true}, {"--dose", true},   {"--tau", true},    {"--doses", true},
      {"--infusion", true}, {"--until", true}, {"--step", true}, {"--format", true},
      {"--output", true}};
  if (!Parse(args, 1, known, a, err)) return kExitUsage;
  if (a.help) {
    out << kSimulateHelp;
    return kExitOk;
  }
  // A missing required option empties the positional list, so the single test below catches it
  // together with a missing or extra BASE.
  for (const char* needed : {"--record", "--dose", "--tau", "--doses"}) {
    if (!a.options.count(needed)) a.positional.clear();
  }
  if (a.positional.size() != 1) {
    err << kSimulateHelp;
    return kExitUsage;
  }
  std::string base;
  if (!BaseName(a.positional[0], base, err)) return kExitUsage;
  const std::optional<int> record_no = WholeOf(a.options["--record"]);
  // Record numbers below 1 are refused here, before the study is opened.
  if (!record_no || *record_no < 1) return Refused("--record takes a record number from 1", err);
  RegimenRequest request;
  for (auto [option, into] : {std::pair{"--dose", &request.Dose}, std::pair{"--tau", &request.Tau}}) {
    const std::optional<double> v = OptionNumber(a.options[option]);
    if (!v) return Refused(std::string(option) + " takes a number", err);
    *into = *v;
  }
  // Zero and negative counts pass this point on purpose and are left to CheckRegimen, whose
  // message is the one shown.
  const std::optional<int> doses = WholeOf(a.options["--doses"]);
  if (!doses) return Refused("--doses takes a whole number", err);
  request.Doses = *doses;
  // An option that was not given leaves its field as RegimenRequest sets it, so the later steps
  // can tell it from a given value. One given without a valid number is refused.
  for (auto [option, into] : {std::pair{"--infusion", &request.Infusion},
                              std::pair{"--until", &request.Until},
                              std::pair{"--step", &request.Step}}) {
    if (!a.options.count(option)) continue;
    *into = OptionNumber(a.options[option]);
    if (!*into) return Refused(std::string(option) + " takes a number", err);
  }
  const std::string format = a.options.count("--format") ? a.options["--format"] : "text";
  if (format != "text" && format != "csv" && format != "json")
    return Refused("--format must be text, csv or json", err);

  OutputStudy study;
  // Passes on the status LoadRecord chose: usage for a record that is not written, failure for
  // files that cannot be read.
  if (int loaded = LoadRecord(base, *record_no, study, err); loaded != kExitOk) return loaded;
  // Must come before SimulateRegimen, because the two errors differ: a regimen refused here is a
  // bad request, while an error from the computation is a failure.
  if (Status s = CheckRegimen(study.Record, study.Data, request); !s) return Refused(s.message, err);
  Regimen regimen;
  if (Status s = SimulateRegimen(study.Record, study.Data, request, regimen); !s) {
    err << "felktool: " << s.message << "\n";
    return kExitFailed;
  }

  SimulationHeader header;
  header.record = *record_no;
  header.model = study.Record.ModelNo;
  header.model_name = std::string(PlainModelName(study.Record.ModelNo));
  header.request = request;
  header.time_unit = study.Units.TimeUnit;
  header.conc_unit = study.Units.ConcUnit;
  header.dose_unit = study.Units.DoseUnit;
  header.auc_unit = study.Units.AucUnit;
  // The curve is complete by now, so the callback only formats it. The csv form gets no header and
  // so carries no units; the text and json writers receive them with the request.
  return WriteOutput(a, out, err, [&](std::ostream& to) {
    if (format == "csv") WriteSimulationCsv(regimen, to);
    else if (format == "json") WriteSimulationJson(header, regimen, to);
    else WriteSimulationText(header, regimen, to);
    return Status{};
  });
}

}  // namespace felk::tool
