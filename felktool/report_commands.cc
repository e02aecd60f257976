/*
 * Runs the report and plot commands, from their arguments to the finished file. Both turn down
 * malformed options with kExitUsage before the study is read, then have GatherReport fill a
 * report::ReportModel; failures from there on go through Failed. Report streams its page:
 * GatherReport hands over the record sections in batches through a callback, and the file is
 * committed only once the page is complete. Plot passes no callback, so its single record stays in
 * the model and is turned into one figure.
 */
#include "felktool/report_commands.h"

#include <filesystem>
#include <optional>

#include "platform/output_file.h"

#include "felktool/report_data.h"
#include "felktool/simulate_command.h"
#include "felktool/tool_args.h"
#include "felktool/tool_main.h"
#include "plot/cairo_library.h"
#include "plot/render.h"
#include "report/figures.h"
#include "report/report_html.h"

namespace felk::tool {
namespace {

constexpr const char* kReportHelp =
    "usage: felktool report BASE [--output FILE.html] [--records A-B] [--regimen D/T/K]\n"
    "\n"
    "Writes the study report of BASE as one HTML page (BASE.html unless --output names a\n"
    "file): the study and its design; per group every subject's curve on a linear and a log\n"
    "scale, the mean +- SD, the model selection of the mean data with its F tests and the\n"
    "model and weight they suggest; per results record the observed and fitted curves, the\n"
    "weighted residuals, the parameters with SE and CV%, the secondary parameters and the\n"
    "fit's warnings, and the non-compartmental analysis of its data with the lambda-z plot;\n"
    "the summary statistics of each group. --records A-B shows the pages of records A to B\n"
    "only. --regimen D/T/K adds the page of K doses of D every T for each fit record shown:\n"
    "the curve on a linear and a log scale with the steady-state band from trough to peak,\n"
    "and the values of the first dose and at steady state (see felktool simulate --help).\n"
    "The page needs no network and no scripts, and prints on A4.\n";

constexpr const char* kPlotHelp =
    "usage: felktool plot BASE --record N\n"
    "                --kind curve|log|residuals|predicted|lambdaz|spaghetti\n"
    "                [--format svg|png|pdf] --output FILE\n"
    "\n"
    "Draws one plot of the study report for results record N: curve (observed and fitted,\n"
    "linear scale), log (the same on a log scale), residuals (weighted residuals against\n"
    "time), predicted (weighted residuals against the predicted concentration), lambdaz (the NCA lambda-z regression of the record's data), spaghetti (every\n"
    "subject of the record's group). The format is taken from --format, else from the\n"
    "ending of FILE.\n";

// The page is written as an output file (platform/output_file.h): a failed run leaves no half
// page and an old report stays as it was. The record pages are gathered and written a few at
// a time.
Status WriteReportFile(const std::string& base, const RecordRange& range,
                       const RegimenRequest* regimen, const std::string& path,
                       report::ReportModel& model, int& pages) {
  OutputFile file;
  if (Status opened = file.Open(path); !opened) return opened;
  Status gathered;
  {
    // The block ends the page's life before Commit, so nothing the page may still do with the
    // stream on destruction can come after the file is committed.
    report::ReportPage page(file.Stream());
    // Begin waits for the first batch because it needs the groups and shown_records, which
    // GatherReport fills before its first callback. When no record is shown the callback never
    // runs, and the call after gathering writes the opening instead.
    bool begun = false;
    auto begin = [&] {
      if (!begun) page.Begin(model, model.shown_records);
      begun = true;
    };
    pages = 0;
    gathered = GatherReport(base, range, model, [&](const auto& records) {
      begin();
      page.Records(model.study, records);
      pages += static_cast<int>(records.size());
    }, regimen);
    // A failed gathering skips the end of the page and also skips Commit below, and its own status
    // is what the caller sees.
    if (gathered) {
      begin();
      page.End(model);
    }
  }
  return gathered ? file.Commit() : gathered;
}

// Prints the message and yields the exit status in one expression, so that callers can return it
// directly.
int Failed(const Status& s, std::ostream& err) {
  err << "felktool: " << s.message << "\n";
  return kExitFailed;
}

}  // namespace

int Report(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  if (!Parse(args, 1, {{"--output", true}, {"--records", true}, {"--regimen", true}}, a, err))
    return kExitUsage;
  // Help is answered before the positional arguments are counted, so --help works without a BASE.
  if (a.help) {
    out << kReportHelp;
    return kExitOk;
  }
  std::string base, path;
  if (a.positional.size() != 1) {
    err << kReportHelp;
    return kExitUsage;
  }
  if (!BaseName(a.positional[0], base, err)) return kExitUsage;
  path = a.options.count("--output") ? a.options["--output"] : base + ".html";
  RecordRange range;
  if (a.options.count("--records") && !ParseRecordRange(a.options["--records"], range)) {
    err << "felktool: --records takes A-B or N, record numbers from 1\n";
    return kExitUsage;
  }
  // Stays empty without --regimen and is then passed on as a null pointer, which GatherReport
  // takes as no regimen section.
  std::optional<RegimenRequest> regimen;
  if (a.options.count("--regimen")) {
    regimen.emplace();
    if (!ParseRegimen(a.options["--regimen"], *regimen)) {
      err << "felktool: --regimen takes DOSE/TAU/DOSES such as 300/12/10\n";
      return kExitUsage;
    }
    // The text has been parsed by now; this second check looks at the request itself and supplies
    // its own message.
    if (Status s = CheckRegimenRequest(*regimen); !s) {
      err << "felktool: --regimen: " << s.message << "\n";
      return kExitUsage;
    }
  }
  // The page is drawn as it is written: without cairo no page is begun.
  if (Status s = plot::LoadCairo(); !s) return Failed(s, err);
  report::ReportModel model;
  // Counted while the batches are written, because GatherReport empties model.records after each
  // batch and its size would read 0 here.
  int pages = 0;
  if (Status s = WriteReportFile(base, range, regimen ? &*regimen : nullptr, path, model, pages);
      !s)
    return Failed(s, err);
  out << "Report of " << base << " written to " << path << ": " << model.groups.size()
      << " group(s), " << pages << " record page(s)\n";
  return kExitOk;
}

int Plot(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedArgs a;
  if (!Parse(args, 1,
             {{"--record", true}, {"--kind", true}, {"--format", true}, {"--output", true}}, a,
             err))
    return kExitUsage;
  if (a.help) {
    out << kPlotHelp;
    return kExitOk;
  }
  std::string base, path;
  if (a.positional.size() != 1 || !a.options.count("--record") || !a.options.count("--kind") ||
      !a.options.count("--output")) {
    err << kPlotHelp;
    return kExitUsage;
  }
  if (!BaseName(a.positional[0], base, err)) return kExitUsage;
  path = a.options["--output"];
  RecordRange range;
  // The parser takes both N and A-B, so the equality test is what restricts the option to one
  // record; 5 and 5-5 pass, 5-6 does not.
  if (!ParseRecordRange(a.options["--record"], range) || range.first != range.last) {
    err << "felktool: --record takes one record number from 1\n";
    return kExitUsage;
  }
  const std::string extension = std::filesystem::path(path).extension().string();
  // An explicit --format wins over the file's ending. The extension comes with its dot, so .svg
  // becomes svg; the empty case is kept apart because substr(1) throws on an empty string.
  const std::string format_text = a.options.count("--format") ? a.options["--format"]
                                  : extension.empty()         ? ""
                                                              : extension.substr(1);
  plot::Format format;
  if (!plot::ParseFormat(format_text, format)) {
    err << "felktool: --format must be svg, png or pdf\n";
    return kExitUsage;
  }
  const std::string kind = a.options["--kind"];
  // The kind must be settled here, since the last branch below draws a curve for whatever is
  // neither residuals nor predicted.
  if (kind != "curve" && kind != "log" && kind != "residuals" && kind != "predicted" &&
      kind != "lambdaz" && kind != "spaghetti") {
    err << "felktool: --kind must be curve, log, residuals, predicted, lambdaz or spaghetti\n";
    return kExitUsage;
  }
  report::ReportModel model;
  if (Status s = GatherReport(base, range, model); !s) return Failed(s, err);
  // Without a callback the records stay in the model. The range holds one number, so the list has
  // one section, or none when that record was never written or lies past the end of the file.
  if (model.records.empty()) {
    return Failed(Status::Error("record " + std::to_string(range.first) + " is not written in " +
                                base + ".OUT"),
                  err);
  }
  const report::RecordSection& page = model.records.front();
  plot::Figure figure;
  if (kind == "spaghetti") {
    // Group 0 is what GroupOfData gives for data that belong to no group, and the index below
    // needs a number from 1.
    if (page.group < 1 || page.group > static_cast<int>(model.groups.size()))
      return Failed(Status::Error("record " + std::to_string(page.record) + " belongs to no group"),
                    err);
    figure =
        SpaghettiFigure(model.study, model.groups[static_cast<std::size_t>(page.group - 1)], false);
    figure.title = "Group " + std::to_string(page.group) + ": every subject\n" + model.study.heading;
  } else if (kind == "lambdaz") {
    // The NCA section is missing only when the record has no samples: with a single record, no
    // earlier one can have claimed the same data.
    if (!page.nca)
      return Failed(Status::Error("record " + std::to_string(page.record) + " has no data"), err);
    figure = LambdaZFigure(model.study, *page.nca);
    figure.title = page.heading + ", λz regression\n" + model.study.heading;
  } else {
    // Moment records and records without a result both lack a fit. GatherReport sets the message
    // only for the latter, which decides the wording.
    if (!page.fit) {
      return Failed(Status::Error("record " + std::to_string(page.record) +
                                  (page.message.empty() ? " holds no fit" : " holds no result")),
                    err);
    }
    figure = kind == "residuals"   ? ResidualFigure(model.study, *page.fit, false)
             : kind == "predicted" ? ResidualFigure(model.study, *page.fit, true)
                                   : FitCurveFigure(model.study, *page.fit, kind == "log");
    figure.title = page.heading + "\n" + model.study.heading;
  }
  if (Status s = plot::WriteFigure(figure, format, path); !s) return Failed(s, err);
  out << "Plot written to " << path << "\n";
  return kExitOk;
}

}  // namespace felk::tool
