#include "felktool/tool_main.h"

#include <iostream>
#include <map>

#include <unistd.h>

#include "study_files/study_names.h"
#include <fstream>

#include "felktool/compute_study.h"
#include "felktool/export_results.h"
#include "felktool/import_study.h"
#include "felktool/report_commands.h"
#include "felktool/show_study.h"
#include "felktool/tool_args.h"

namespace felk::tool {
namespace {

constexpr const char* kProgramHelp =
    "usage: felktool COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  import FILE.csv --name BASE --route iv|infusion|oral   make a study from a CSV file\n"
    "  compute BASE [--auto] [--batch MODEL/WEIGHT[,...]]   compute as felkauto and felkbat do\n"
    "  export BASE [--format csv|json] [--output FILE]     every results record decoded\n"
    "  show BASE                                            print a study's title, design and data\n"
    "  report BASE [--output FILE.html] [--records A-B]     the study report as one HTML page\n"
    "  plot BASE --record N --kind KIND --output FILE       one plot of the report as a file\n"
    "\n"
    "felktool COMMAND --help describes a command.\n";

constexpr const char* kImportHelp =
    "usage: felktool import FILE.csv --name BASE --route iv|infusion|oral\n"
    "                [--time-unit h] [--conc-unit mg/L] [--dose-unit mg] [--drug TEXT]\n"
    "                [--replace] [--dose D] [--group-column NAME]\n"
    "\n"
    "Reads a CSV file with a header row. Columns, found by name without regard to case:\n"
    "  ID (or SUBJECT), GROUP (optional, default 1), TIME, CONC (or DV), DOSE (or AMT),\n"
    "  TINF (infusion time, required for --route infusion).\n"
    "Rows whose ID is MEAN give a group's mean curve; otherwise the mean of each group is the\n"
    "arithmetic mean at every time that all its subjects share (at least 3 such times).\n"
    "A CDISC SDTM PC file (USUBJID, PCSTRESN, PCELTM or PCTPTNUM) is read too; its dose comes\n"
    "from --dose and its groups from --group-column.\n"
    "Writes BASE.TIT and BASE.INP. An existing study is refused unless --replace, which first\n"
    "copies its files to BASE.tio, BASE.ino and BASE.ouo and removes its old results.\n";

constexpr const char* kComputeHelp =
    "usage: felktool compute BASE [--auto] [--batch MODEL/WEIGHT[,MODEL/WEIGHT...]]\n"
    "\n"
    "--auto computes the mean data of every dosage group as felkauto does (test for\n"
    "Michaelis-Menten kinetics, every model of the route with the three weights, moments).\n"
    "--batch computes every subject as felkbat does, with one MODEL/WEIGHT pair per group or one\n"
    "pair for all groups: MODEL 1 to 12, WEIGHT 1 (weight 1), 2 (1/C) or 3 (1/C^2).\n"
    "The records are written to BASE.OUT at the numbers the programs use; one summary line is\n"
    "printed per record. A progress bar is drawn on standard error when it is a terminal.\n";

constexpr const char* kExportHelp =
    "usage: felktool export BASE [--format csv|json] [--output FILE]\n"
    "\n"
    "Every written record of BASE.OUT decoded: record number, region, data number, group,\n"
    "subject, algorithm, weight, model, compartments, every statistic, the parameters with\n"
    "their labels, units, standard errors and CV% (SE / value x 100; none after a Simplex fit),\n"
    "the secondary parameters and moment values the output program derives, the run test, and\n"
    "a non-compartmental analysis of the record's data beside the stored spline moments: AUC by\n"
    "the linear-up/log-down trapezoid rule, lambda-z by the best adjusted R^2 (at least 3 points\n"
    "after the peak unless the dose was a bolus), half-life, AUC to infinity, % extrapolated,\n"
    "AUMC, MRT, CL and Vz. A value that cannot be computed carries its reason instead.\n"
    "CSV (the default) has one row per record; JSON one object per record, with the study's\n"
    "title and design. The output goes to standard output unless --output names a file.\n";

constexpr const char* kShowHelp =
    "usage: felktool show BASE\n"
    "\n"
    "Prints the title items, the design and every data record of the study BASE.\n";

}  // namespace

bool Parse(const std::vector<std::string>& args, std::size_t from,
           const std::map<std::string, bool>& known, ParsedArgs& parsed, std::ostream& err) {
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      parsed.help = true;
    } else if (a.rfind("--", 0) == 0) {
      auto it = known.find(a);
      if (it == known.end()) {
        err << "felktool: unknown option " << a << "\n";
        return false;
      }
      if (!it->second) {
        parsed.options[a] = std::string(1, '1');
      } else if (i + 1 < args.size()) {
        parsed.options[a] = args[++i];
      } else {
        err << "felktool: " << a << " needs a value\n";
        return false;
      }
    } else {
      parsed.positional.push_back(a);
    }
  }
  return true;
}

bool BaseName(const std::string& typed, std::string& base, std::ostream& err) {
  base = SafeBaseName(typed);
  if (base.empty() || base != typed) {
    err << "felktool: the study name must be 1 to 8 letters, digits, _ or -: " << typed << "\n";
    return false;
  }
  return true;
}

namespace {

int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  const std::map<std::string, bool> known = {
      {"--name", true},      {"--route", true},     {"--time-unit", true},
      {"--conc-unit", true}, {"--dose-unit", true}, {"--drug", true},
      {"--replace", false},  {"--dose", true},      {"--group-column", true}};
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
  o.route = route == "iv" ? 0 : route == "infusion" ? 1 : route == "oral" ? 2 : -1;
  if (o.route < 0) {
    err << "felktool: --route must be iv, infusion or oral\n";
    return kExitUsage;
  }
  if (a.options.count("--time-unit")) o.time_unit = a.options["--time-unit"];
  if (a.options.count("--conc-unit")) o.conc_unit = a.options["--conc-unit"];
  if (a.options.count("--dose-unit")) o.dose_unit = a.options["--dose-unit"];
  if (a.options.count("--drug")) o.drug = a.options["--drug"];
  if (a.options.count("--group-column")) o.group_column = a.options["--group-column"];
  o.replace = a.options.count("--replace") > 0;
  if (a.options.count("--dose")) {
    bool ok = false;
    float dose = ParseNumber(a.options["--dose"], &ok);
    if (!ok || dose < 0) {
      err << "felktool: --dose must be a number of 0 or more\n";
      return kExitUsage;
    }
    o.dose = dose;
  }
  CsvTable table;
  Status s = ReadCsvFile(a.positional[0], table);
  ImportedStudy study;
  if (s) s = BuildStudy(table, o, study);
  if (s) s = WriteStudy(study, o);
  if (!s) {
    err << "felktool: " << a.positional[0] << ": " << s.message << "\n";
    return kExitFailed;
  }
  out << "Study " << o.base << ":" << FreeNumber(static_cast<float>(study.title.GroupCount))
      << "group(s)," << FreeNumber(static_cast<float>(study.title.SubjectTotal)) << "subject(s),"
      << FreeNumber(static_cast<float>(study.records.size())) << "data records\n";
  return kExitOk;
}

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
  request.progress = &err == &std::cerr && isatty(STDERR_FILENO);
  Status s = ComputeStudy(request, out, err);
  if (!s) {
    err << "felktool: " << s.message << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int Export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  if (!Parse(args, 1, {{"--format", true}, {"--output", true}}, a, err)) return kExitUsage;
  if (a.help) {
    out << kExportHelp;
    return kExitOk;
  }
  std::string base;
  if (a.positional.size() != 1) {
    err << kExportHelp;
    return kExitUsage;
  }
  if (!BaseName(a.positional[0], base, err)) return kExitUsage;
  const std::string format = a.options.count("--format") ? a.options["--format"] : "csv";
  if (format != "csv" && format != "json") {
    err << "felktool: --format must be csv or json\n";
    return kExitUsage;
  }
  std::ofstream file;
  if (a.options.count("--output")) {
    file.open(a.options["--output"], std::ios::binary);
    if (!file) {
      err << "felktool: cannot write " << a.options["--output"] << "\n";
      return kExitFailed;
    }
  }
  std::ostream& target = file.is_open() ? file : out;
  Status s = ExportResults(base, format == "json" ? ExportFormat::Json : ExportFormat::Csv, target);
  if (s && file.is_open()) {
    file.close();
    if (!file) s = Status::Error("cannot write " + a.options["--output"]);
  }
  if (!s) {
    err << "felktool: " << s.message << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int Show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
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
  if (command == "import") return Import(args, out, err);
  if (command == "compute") return Compute(args, out, err);
  if (command == "export") return Export(args, out, err);
  if (command == "show") return Show(args, out, err);
  if (command == "report") return Report(args, out, err);
  if (command == "plot") return Plot(args, out, err);
  err << "felktool: unknown command " << command << "\n" << kProgramHelp;
  return kExitUsage;
}

}  // namespace felk::tool
