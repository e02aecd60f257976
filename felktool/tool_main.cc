/*
 * Runs one felktool command: RunTool picks the function by the first argument, after finishing any
 * study change that was interrupted. The command functions here share a pattern: Parse splits the
 * arguments, help is answered, the options are checked one by one, and only then is the study read
 * or written. Wrong usage ends with kExitUsage, while a failure during the work itself ends with
 * kExitFailed. Results go to `out` and messages to `err`, both passed in by the caller, so the
 * commands can be run on string streams. Export and Summary also share their analysis options and
 * write through WriteOutput.
 */
#include "felktool/tool_main.h"

#include <iostream>
#include <functional>
#include <map>

#include <unistd.h>

#include "platform/output_file.h"
#include "study_files/study_change.h"
#include "study_files/study_names.h"

#include "felktool/compute_study.h"
#include "felktool/export_results.h"
#include "felktool/import_study.h"
#include "felktool/mean_rules.h"
#include "felktool/option_values.h"
#include "felktool/report_commands.h"
#include "felktool/show_study.h"
#include "felktool/simulate_command.h"
#include "felktool/summary_table.h"
#include "felktool/tool_args.h"
#include "felktool/tool_help.h"

namespace felk::tool {

// Stops at the first unknown option or missing value, leaving `parsed` partly filled, so callers
// must give up when this returns false. An option given twice keeps its last value.
bool Parse(const std::vector<std::string>& args, std::size_t from,
           const std::map<std::string, bool>& known, ParsedArgs& parsed, std::ostream& err) {
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help is recognised before the list of known options is consulted, so no command has to list
    // it. Parsing goes on afterwards, and an unknown option later in the line is still an error.
    if (a == "--help" || a == "-h") {
      parsed.help = true;
    } else if (a.rfind("--", 0) == 0) {
      auto it = known.find(a);
      if (it == known.end()) {
        err << "felktool: unknown option " << a << "\n";
        return false;
      }
      if (!it->second) {
        // A flag has no value of its own; callers ask only whether the key is there.
        parsed.options[a] = std::string(1, '1');
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, so --tau -12 gives the value -12 and
        // the range check can refuse it with a proper message. It also means that --name --replace
        // makes --replace the name.
        parsed.options[a] = args[++i];
      } else {
        err << "felktool: " << a << " needs a value\n";
        return false;
      }
    } else {
      // Anything not starting with two dashes lands here, including a lone -x.
      parsed.positional.push_back(a);
    }
  }
  return true;
}

// SafeBaseName may change what was typed; any difference counts as a refusal. On failure `base`
// still holds the changed name and must not be used.
bool BaseName(const std::string& typed, std::string& base, std::ostream& err) {
  base = SafeBaseName(typed);
  if (base.empty() || base != typed) {
    err << "felktool: the study name must be 1 to 8 letters, digits, _ or -: " << typed << "\n";
    return false;
  }
  return true;
}

int WriteOutput(ParsedArgs& a, std::ostream& out, std::ostream& err,
                const std::function<Status(std::ostream&)>& write) {
  OutputFile file;
  Status s;
  // Each step runs only if the one before it succeeded, and Commit comes last, so a failed write
  // is never committed. Without --output there is no such protection: what `write` sent to `out`
  // before failing has already gone out.
  if (a.options.count("--output")) {
    s = file.Open(a.options["--output"]);
    if (s) s = write(file.Stream());
    if (s) s = file.Commit();
  } else {
    s = write(out);
  }
  if (!s) {
    err << "felktool: " << s.message << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

namespace {

// Checks all options before opening the CSV file, so a mistyped option is reported without reading
// any data.
int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  const std::map<std::string, bool> known = {
      {"--name", true},      {"--route", true},     {"--time-unit", true},
      {"--conc-unit", true}, {"--dose-unit", true}, {"--drug", true},
      {"--replace", false},  {"--dose", true},      {"--group-column", true},
      {"--lloq", true},      {"--blq", true},       {"--nominal-times", true},
      {"--max-input-mib", true}};
  if (!Parse(args, 1, known, a, err)) return kExitUsage;
  if (a.help) {
    out << kImportHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1 || !a.options.count("--name") || !a.options.count("--route")) {
    err << kImportHelp;
    return kExitUsage;
  }
  ImportOptions o;
  if (!BaseName(a.options["--name"], o.base, err)) return kExitUsage;
  const std::string route = a.options["--route"];
  // The route becomes 0 for iv, 1 for infusion and 2 for oral; -1 stands for any other word and is
  // refused just below.
  o.route = route == "iv" ? 0 : route == "infusion" ? 1 : route == "oral" ? 2 : -1;
  if (o.route < 0) {
    err << "felktool: --route must be iv, infusion or oral\n";
    return kExitUsage;
  }
  // Options not given leave the fields of ImportOptions at their own defaults.
  if (a.options.count("--time-unit")) o.time_unit = a.options["--time-unit"];
  if (a.options.count("--conc-unit")) o.conc_unit = a.options["--conc-unit"];
  if (a.options.count("--dose-unit")) o.dose_unit = a.options["--dose-unit"];
  if (a.options.count("--drug")) o.drug = a.options["--drug"];
  if (a.options.count("--group-column")) o.group_column = a.options["--group-column"];
  o.replace = a.options.count("--replace") > 0;
  if (a.options.count("--dose")) {
    // The second argument decides whether 0 is accepted: a dose of 0 is allowed, whereas the limit
    // of quantification below must be above 0.
    auto dose = PositiveNumber(a.options["--dose"], true);
    if (!dose) {
      err << "felktool: --dose must be a number of 0 or more\n";
      return kExitUsage;
    }
    o.dose = static_cast<float>(*dose);
  }
  if (a.options.count("--lloq")) {
    o.lloq = PositiveNumber(a.options["--lloq"], false);
    if (!o.lloq) {
      err << "felktool: --lloq must be a number above 0\n";
      return kExitUsage;
    }
  }
  if (a.options.count("--blq") && !ParseBlqRule(a.options["--blq"], o.blq)) {
    err << "felktool: --blq takes before-tmax=ACTION,after-tmax=ACTION or one ACTION for both;"
           " ACTION is 0 (or zero), drop or half-lloq\n";
    return kExitUsage;
  }
  // The last argument asks for increasing times, since samples are assigned to them in order. The
  // list of excluded times in ReadNcaOptions passes false, as its order has no meaning.
  if (a.options.count("--nominal-times") &&
      !NumberList(a.options["--nominal-times"], o.nominal_times, true)) {
    err << "felktool: --nominal-times takes increasing times of 0 or more: 0,0.5,1,2\n";
    return kExitUsage;
  }
  std::uint64_t max_mib = kDefaultMaxInputMib;
  if (a.options.count("--max-input-mib")) {
    const auto mib = PositiveNumber(a.options["--max-input-mib"], false);
    // Converting to an integer and back finds fractions: 64.5 becomes 64, differs from what was
    // typed and is refused.
    if (!mib || *mib != static_cast<double>(static_cast<std::uint32_t>(*mib))) {
      err << "felktool: --max-input-mib must be a whole number of MiB above 0\n";
      return kExitUsage;
    }
    max_mib = static_cast<std::uint64_t>(*mib);
  }
  CsvTable table;
  // Tells an input that was turned away, which is a usage error, from one that could not be read
  // or understood, which is a failure.
  bool refused = false;
  Status s = ReadCsvFile(a.positional[0], table, max_mib, refused);
  if (refused) {
    err << "felktool: " << s.message << "\n";
    return kExitUsage;
  }
  ImportedStudy study;
  // WriteStudy is reached only when the whole table has been read and built, so a faulty row stops
  // the command before the study's files are touched.
  if (s) s = BuildStudy(table, o, study);
  if (s) s = WriteStudy(study, o);
  if (!s) {
    err << "felktool: " << a.positional[0] << ": " << s.message << "\n";
    return kExitFailed;
  }
  out << ImportSummary(o.base, study);
  return kExitOk;
}

// Two checks come before the computation: the form of the --batch text, then whether the request
// as a whole suits the study.
int Compute(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  if (!Parse(args, 1, {{"--auto", false}, {"--batch", true}}, a, err)) return kExitUsage;
  if (a.help) {
    out << kComputeHelp;
    return kExitOk;
  }
  ComputeRequest request;
  request.automatic = a.options.count("--auto") > 0;
  if (a.positional.size() != 1 || (!request.automatic && !a.options.count("--batch"))) {
    err << kComputeHelp;
    return kExitUsage;
  }
  if (!BaseName(a.positional[0], request.base, err)) return kExitUsage;
  if (a.options.count("--batch") && !ParseBatchChoices(a.options["--batch"], request.batch)) {
    err << "felktool: --batch takes MODEL/WEIGHT pairs such as 2/3,7/1 (model 1-12, weight 1-3)\n";
    return kExitUsage;
  }
  // A progress bar needs a real terminal. Comparing the stream's address with std::cerr matters
  // because a caller may pass another stream while the process's own standard error is a terminal.
  request.progress = &err == &std::cerr && isatty(STDERR_FILENO);
  if (Status checked = CheckComputeRequest(request); !checked) {
    err << "felktool: " << checked.message << "\n";
    return kExitUsage;
  }
  // Failed records are counted apart from the status: ComputeStudy can succeed as a whole and
  // still leave records that failed, and these too must make the exit status a failure.
  int failed = 0;
  Status s = ComputeStudy(request, out, err, failed);
  if (!s) {
    err << "felktool: " << s.message << "\n";
    return kExitFailed;
  }
  if (failed > 0) {
    err << "felktool: " << failed << (failed == 1 ? " record" : " records")
        << " failed; their lines say why\n";
    return kExitFailed;
  }
  return kExitOk;
}

// Names accepted by both Export and Summary; an option added here also needs reading in
// ReadNcaOptions and a line in kNcaOptionsHelp.
const std::map<std::string, bool> kNcaOptions = {
    {"--lambda-z-points", true}, {"--lambda-z-start", true}, {"--lambda-z-exclude", true},
    {"--auc-interval", true},    {"--auc-method", true}};

bool ReadNcaOptions(ParsedArgs& a, NcaOptions& o, std::ostream& err) {
  if (a.options.count("--lambda-z-points")) {
    const auto n = PositiveNumber(a.options["--lambda-z-points"], false);
    // The range is tested before the conversion to int, so the cast sees only values from 3 to 30.
    // There 3.5 becomes 3, no longer matches and is refused.
    if (!n || *n < 3 || *n > 30 || *n != static_cast<int>(*n)) {
      err << "felktool: --lambda-z-points must be a whole number from 3 to 30\n";
      return false;
    }
    o.lambda_z_points = static_cast<int>(*n);
  }
  if (a.options.count("--lambda-z-start")) {
    o.lambda_z_start = PositiveNumber(a.options["--lambda-z-start"], true);
    if (!o.lambda_z_start) {
      err << "felktool: --lambda-z-start must be a time of 0 or more\n";
      return false;
    }
    // Either option fixes the regression window by itself, so both together would contradict each
    // other. The test comes after both values are read, so a malformed value is reported first.
    if (o.lambda_z_points) {
      err << "felktool: give --lambda-z-points or --lambda-z-start, not both\n";
      return false;
    }
  }
  if (a.options.count("--lambda-z-exclude") &&
      !NumberList(a.options["--lambda-z-exclude"], o.lambda_z_exclude, false)) {
    err << "felktool: --lambda-z-exclude takes times of 0 or more: 0.5,12\n";
    return false;
  }
  if (a.options.count("--auc-interval")) {
    std::vector<double> ends;
    // Increasing order and a count of two together give A < B: 0,24 passes, while 24,0 and 0,12,24
    // are refused.
    if (!NumberList(a.options["--auc-interval"], ends, true) || ends.size() != 2) {
      err << "felktool: --auc-interval takes two times A,B with 0 <= A < B\n";
      return false;
    }
    o.auc_interval = {{ends[0], ends[1]}};
  }
  if (a.options.count("--auc-method")) {
    const std::string m = a.options["--auc-method"];
    if (m != "linlog" && m != "linear") {
      err << "felktool: --auc-method must be linlog or linear\n";
      return false;
    }
    o.auc_method = m == "linear" ? AucMethod::Linear : AucMethod::LinearUpLogDown;
  }
  return true;
}

// The command's own options with the NCA options; false after a usage message.
bool ParseWithNca(const std::vector<std::string>& args, std::map<std::string, bool> known,
                  const char* help, ParsedArgs& a, std::string& base, std::ostream& out,
                  std::ostream& err, int& exit_code) {
  // `known` was passed by value, so adding the shared options changes this copy only.
  known.insert(kNcaOptions.begin(), kNcaOptions.end());
  // Set before anything can fail, so the early returns need not repeat it. Help also returns
  // false, because the command has nothing left to do, but changes the code to success.
  exit_code = kExitUsage;
  if (!Parse(args, 1, known, a, err)) return false;
  if (a.help) {
    out << help << "\n" << kNcaOptionsHelp;
    exit_code = kExitOk;
    return false;
  }
  if (a.positional.size() != 1) {
    err << help;
    return false;
  }
  return BaseName(a.positional[0], base, err);
}

int Export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  std::string base;
  int exit_code = kExitUsage;
  if (!ParseWithNca(args, {{"--format", true}, {"--output", true}, {"--layout", true}, {"--points", false},
                     {"--raw-cells", false}},
                    kExportHelp, a, base, out, err, exit_code)) {
    return exit_code;
  }
  ExportOptions o;
  const std::string format = a.options.count("--format") ? a.options["--format"] : "csv";
  const std::string layout = a.options.count("--layout") ? a.options["--layout"] : "wide";
  if (format != "csv" && format != "json") {
    err << "felktool: --format must be csv or json\n";
    return kExitUsage;
  }
  if (layout != "wide" && layout != "long") {
    err << "felktool: --layout must be wide or long\n";
    return kExitUsage;
  }
  // Only the long layout is refused with JSON; an explicit --layout wide passes, as it is the
  // default anyway.
  if (layout == "long" && format == "json") {
    err << "felktool: --layout is for --format csv\n";
    return kExitUsage;
  }
  o.format = format == "json" ? ExportFormat::Json : ExportFormat::Csv;
  o.layout = layout == "long" ? ExportLayout::Long : ExportLayout::Wide;
  o.settings.points = a.options.count("--points") > 0;
  if (a.options.count("--raw-cells")) o.cells = CsvCells::kRaw;
  if (!ReadNcaOptions(a, o.settings.nca, err)) return kExitUsage;
  // The lambda captures by reference, which is sound because WriteOutput calls it before returning
  // and keeps no copy. All options have been checked by now, so bad usage never opens the output
  // file.
  return WriteOutput(a, out, err, [&](std::ostream& target) { return ExportResults(base, o, target); });
}

int Summary(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  std::string base;
  int exit_code = kExitUsage;
  if (!ParseWithNca(args, {{"--format", true}, {"--output", true}}, kSummaryHelp, a, base, out, err,
                    exit_code)) {
    return exit_code;
  }
  const std::string format = a.options.count("--format") ? a.options["--format"] : "text";
  if (format != "text" && format != "csv") {
    err << "felktool: --format must be text or csv\n";
    return kExitUsage;
  }
  ExportSettings settings;
  if (!ReadNcaOptions(a, settings.nca, err)) return kExitUsage;
  return WriteOutput(a, out, err, [&](std::ostream& target) {
    std::vector<SummaryRow> rows;
    // The rows are complete before the first line is written, so a study that cannot be summarised
    // produces no partial table.
    Status s = SummariseStudy(base, settings, rows);
    if (!s) return s;
    if (format == "csv") WriteSummaryCsv(rows, target);
    else WriteSummaryText(rows, target);
    // The notes on the mean data follow the text table only; in the CSV they would be lines that
    // do not match its columns.
    if (format == "text") {
      for (const std::string& note : MeanRuleNotes(base)) target << note << "\n";
    }
    return Status::Ok();
  });
}

int Show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  // The empty list makes every option unknown except help, which Parse handles itself.
  if (!Parse(args, 1, {}, a, err)) return kExitUsage;
  if (a.help) {
    out << kShowHelp;
    return kExitOk;
  }
  std::string base;
  if (a.positional.size() != 1) {
    err << kShowHelp;
    return kExitUsage;
  }
  if (!BaseName(a.positional[0], base, err)) return kExitUsage;
  // ShowStudy fills a string first, so a failure halfway prints just the message and no part of
  // the study.
  std::string text;
  Status s = ShowStudy(base, text);
  if (!s) {
    err << "felktool: " << s.message << "\n";
    return kExitFailed;
  }
  out << text;
  return kExitOk;
}

}  // namespace

// The caller passes the arguments without the program's name, so args[0] is the command and the
// commands parse from index 1.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kProgramHelp;
    return kExitUsage;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kProgramHelp;
    return kExitOk;
  }
  // Every command reads a study, so a change that another program could not finish is
  // finished first.
  const bool known = command == "import" || command == "compute" || command == "export" ||
                     command == "summary" || command == "show" || command == "report" ||
                     command == "plot" || command == "simulate";
  if (known) {
    // This must come before the dispatch, or a command could read a study whose files are only
    // partly changed. The reports go to `err`, which keeps exported CSV or JSON on `out` free of
    // them. It runs even for a command's --help, but not for the general help or an unknown
    // command.
    for (const std::string& line : FinishInterruptedChanges()) err << "felktool: " << line << "\n";
  }
  if (command == "import") return Import(args, out, err);
  if (command == "compute") return Compute(args, out, err);
  if (command == "export") return Export(args, out, err);
  if (command == "summary") return Summary(args, out, err);
  if (command == "show") return Show(args, out, err);
  if (command == "report") return Report(args, out, err);
  if (command == "plot") return Plot(args, out, err);
  if (command == "simulate") return Simulate(args, out, err);
  // Reached when no name matched; a command listed in `known` but not dispatched above would end
  // here too.
  err << "felktool: unknown command " << command << "\n" << kProgramHelp;
  return kExitUsage;
}

}  // namespace felk::tool
