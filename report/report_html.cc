/*
 * Writes the report as one HTML page to a stream, from top to bottom. ReportPage is called in the
 * order Begin, Records, End: Begin opens the document and End closes it. Parts that hold figures
 * go through Page::Write; StudyPart and SummaryPart hold none and are called directly, once. Study
 * text passes through EscapeHtml, Cell or ValueHtml on its way out. Links between the parts rest
 * on matching ids, such as the record number in ModelSelection and RecordPart.
 */
#include "report/report_html.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "plot/inline_svg.h"
#include "plot/render.h"
#include "report/figures.h"
#include "report/html_text.h"

namespace felk::report {
namespace {

// The class names are those the parts below write (plots, plot, warn, why, suggestion, record, n,
// small), so a name has to change in both places. In print a record section starts a new page and
// the navigation is dropped.
constexpr const char* kStyle = R"(
@page { size: A4; margin: 14mm 12mm; }
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; color: #111;
       max-width: 250mm; margin: 0 auto; padding: 0 4mm; }
h1 { font-size: 17pt; margin: 6mm 0 2mm; }
h2 { font-size: 14pt; margin: 8mm 0 2mm; border-bottom: 1px solid #888; }
h3 { font-size: 12pt; margin: 6mm 0 1mm; }
h4 { font-size: 10.5pt; margin: 3mm 0 1mm; }
table { border-collapse: collapse; margin: 1mm 0 3mm; }
th, td { border: 1px solid #bbb; padding: 1px 5px; text-align: left; vertical-align: top; }
td.small { font-size: 8.5pt; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
th { background: #eee; }
.why { color: #777; font-size: 8.5pt; }
.plots { display: grid; grid-template-columns: repeat(auto-fill, minmax(88mm, 1fr)); gap: 3mm; }
figure.plot { margin: 0; break-inside: avoid; }
figure.plot svg { display: block; width: 100%; height: auto; }
figcaption { font-size: 9pt; color: #333; }
.warn { color: #a40000; }
.suggestion { background: #f4f7fb; border-left: 3px solid #0072B2; padding: 2mm 3mm; }
nav a { margin-right: 4mm; }
section.record { break-before: page; }
@media print { body { max-width: none; padding: 0; } nav { display: none; }
               a { color: inherit; text-decoration: none; } }
)";

}  // namespace

// The page is written in parts; each part runs twice: once to collect its figures, which are
// then drawn on all cores, and once to write its text with the drawings in their places.
class Page {
 public:
  explicit Page(std::ostream& out) : out_(out), discard_(nullptr) {}

  // The answer depends on the run in progress. A part asks for the stream at its start and may
  // keep the reference until it returns, but not from one run to the next.
  std::ostream& out() { return collecting_ ? discard_ : out_; }

  template <typename Part>
  void Write(Part part) {
    // Both runs must ask for the same figures in the same order, because the second run matches
    // drawings to figures by position alone. A part therefore must not change what it reads, and
    // must not call Write itself, which would clear the list being gathered.
    collecting_ = true;
    figures_.clear();
    part();
    // Figures and drawings stay in memory until the next Write replaces them, so the size of a
    // part sets how much is held.
    drawn_ = plot::FigureSvgs(figures_);
    next_ = 0;
    collecting_ = false;
    part();
  }

  void Figure(plot::Figure f, const std::string& caption) {
    if (collecting_) {
      figures_.push_back(std::move(f));
      return;
    }
    // In the writing run the figure passed in is dropped; it was drawn from the copy gathered
    // before. The caption is escaped here, so callers pass plain text.
    out_ << "<figure class=\"plot\">" << svgs_.Adopt(drawn_[next_++]) << "<figcaption>"
         << EscapeHtml(caption) << "</figcaption></figure>\n";
  }

  // A table of rows with label, unit, value (and SE, CV% when `with_se`).
  void ParamTable(const std::vector<ParamRow>& rows, bool with_se,
                  const char* value_title = "Value") {
    // The table holds no figure, so the collecting run can skip it without upsetting the order of
    // the drawings. No rows means no table, not even a header.
    if (rows.empty() || collecting_) return;
    out() << "<table><tr><th>Parameter</th><th>Unit</th><th>" << value_title << "</th>"
          << (with_se ? "<th>SE</th><th>CV%</th>" : "") << "</tr>\n";
    for (const ParamRow& r : rows) {
      out() << "<tr><td>" << EscapeHtml(r.label) << "</td><td>" << EscapeHtml(r.unit)
            << "</td><td class=\"n\">" << ValueHtml(r.value) << "</td>";
      // Follows the same flag as the header, so that rows and header have the same number of
      // columns: three, or five with SE and CV%.
      if (with_se) {
        out() << "<td class=\"n\">" << ValueHtml(r.se) << "</td><td class=\"n\">"
              << ValueHtml(r.cv_pct) << "</td>";
      }
      out() << "</tr>\n";
    }
    out() << "</table>\n";
  }

 private:
  std::ostream& out_;
  std::ostream discard_;  // no buffer: whatever the collecting run writes goes nowhere
  bool collecting_ = false;
  std::vector<plot::Figure> figures_;
  std::vector<std::string> drawn_;
  // Position in drawn_ of the next drawing to place; Write sets it back to 0 before the writing
  // run.
  std::size_t next_ = 0;
  // One object for the whole page, so it sees the drawings of all parts, not just those of one.
  plot::InlineSvgs svgs_;
};

namespace {

// Overloads by type: a Value becomes a right-aligned number cell, a string an escaped text cell.
// Strings given to Cell must not be escaped beforehand, or the character references would show on
// the page.
std::string Cell(const Value& v) { return "<td class=\"n\">" + ValueHtml(v) + "</td>"; }
std::string Cell(const std::string& text) { return "<td>" + EscapeHtml(text) + "</td>"; }

// Called outside Page::Write, so out() is the real stream. A call to page.Figure from here would
// find no drawing made for it. The regimen flag must agree with what End writes, or the navigation
// link has no target.
void StudyPart(Page& page, const StudySection& s, bool regimen) {
  std::ostream& o = page.out();
  o << "<h1>" << EscapeHtml(s.heading) << "</h1>\n<p>Report of " << EscapeHtml(s.date)
    << ", FELK Compartment Workbench " << EscapeHtml(s.version) << ".</p>\n";
  o << "<nav><a href=\"#study\">Study</a><a href=\"#groups\">Groups</a>"
       "<a href=\"#records\">Records</a>"
    << (regimen ? "<a href=\"#regimen\">Regimen</a>" : "")
    << "<a href=\"#summary\">Summary statistics</a></nav>\n";
  o << "<h2 id=\"study\">Study</h2>\n<table>";
  for (const auto& [label, value] : s.title_items)
    o << "<tr>" << Cell(label) << Cell(value) << "</tr>";
  o << "</table>\n<p>Route of administration: " << EscapeHtml(s.route) << ". Units: time "
    << EscapeHtml(s.time_unit) << ", concentration " << EscapeHtml(s.conc_unit) << ", dose "
    << EscapeHtml(s.dose_unit) << ".</p>\n";
  o << "<table><tr><th>Group</th><th>Subjects</th><th>Dose (" << EscapeHtml(s.dose_unit)
    << ")</th><th>Infusion time (" << EscapeHtml(s.time_unit) << ")</th></tr>\n";
  for (const GroupDesignRow& g : s.design) {
    o << "<tr><td>" << g.group << "</td><td class=\"n\">" << g.subjects << "</td>"
      << Cell(Value::Of(g.dose)) << Cell(Value::Of(g.infusion_time)) << "</tr>\n";
  }
  o << "</table>\n";
}

void ModelSelection(Page& page, const GroupSection& g, const std::set<int>& shown) {
  std::ostream& o = page.out();
  o << "<h4>Model selection for the mean data</h4>\n";
  // Without models the function ends here, so neither the F tests nor the suggestion is written.
  if (g.models.empty()) {
    o << "<p>The mean data of this group have not been computed.</p>\n";
    return;
  }
  o << "<table><tr><th>Record</th><th>Model</th><th>Comp.</th><th>Weight</th><th>Wss</th>"
       "<th>AIC</th><th>r</th><th>R²</th><th>Goodness of fit</th><th>Run test</th></tr>\n";
  for (const ModelRow& m : g.models) {
    // A record without a section on this page is written as a plain number, since a link to it
    // would lead nowhere.
    if (shown.count(m.record)) {
      o << "<tr><td><a href=\"#record-" << m.record << "\">" << m.record << "</a></td>";
    } else {
      o << "<tr><td>" << m.record << "</td>";
    }
    o << "<td class=\"small\">" << EscapeHtml(m.model) << "</td><td class=\"n\">" << m.compartments
      << "</td>" << Cell(m.weight);
    if (m.has_result) {
      o << Cell(m.wss) << Cell(m.aic) << Cell(m.r) << Cell(m.r_square) << Cell(m.goodness_of_fit)
        << Cell(m.runs);
    } else {
      // One cell stands in for the six result columns from Wss to the run test, which keeps the
      // row at ten columns.
      o << "<td colspan=\"6\" class=\"why\">no result</td>";
    }
    o << "</tr>\n";
  }
  o << "</table>\n";
  if (!g.f_tests.empty()) {
    o << "<table><tr><th>Weight</th><th>Compartments</th><th>df</th><th>F</th><th>P</th>"
         "<th>Verdict</th></tr>\n";
    for (const FTestRow& t : g.f_tests) {
      o << "<tr>" << Cell(t.weight) << "<td>" << t.simpler << " vs " << t.larger << "</td><td>"
        << t.df1 << ", " << t.df2 << "</td>" << Cell(t.f) << Cell(t.p) << Cell(t.verdict)
        << "</tr>\n";
    }
    o << "</table>\n";
  }
  o << "<p class=\"suggestion\">" << EscapeHtml(g.suggestion) << "</p>\n";
}

// `shown`: the records that have a page, so that only those are linked.
void GroupPart(Page& page, const StudySection& s, const GroupSection& g,
               const std::set<int>& shown) {
  // Runs inside Page::Write and asks for three figures per group. The model selection adds none,
  // so its early return cannot shift the drawings.
  std::ostream& o = page.out();
  o << "<h3 id=\"group-" << g.group << "\">Group " << g.group << ": dose " << NumberHtml(g.dose)
    << " " << EscapeHtml(s.dose_unit) << ", " << g.subjects.size() << " subject(s)</h3>\n";
  o << "<div class=\"plots\">\n";
  page.Figure(SpaghettiFigure(s, g, false),
              "Group " + std::to_string(g.group) + ": every subject, linear scale");
  page.Figure(SpaghettiFigure(s, g, true),
              "Group " + std::to_string(g.group) + ": every subject, log scale");
  page.Figure(MeanFigure(s, g), "Group " + std::to_string(g.group) + ": mean ± SD");
  o << "</div>\n";
  if (!g.mean_rule.empty()) o << "<p>The mean record of the group is " << EscapeHtml(g.mean_rule) << ".</p>\n";
  ModelSelection(page, g, shown);
}

void FitPart(Page& page, const StudySection& s, const RecordSection& r) {
  // The fit must be present; RecordPart checks this before the call.
  const FitSection& fit = *r.fit;
  std::ostream& o = page.out();
  const std::string n = "Record " + std::to_string(r.record) + ": ";
  o << "<div class=\"plots\">\n";
  // The four figures are asked for whatever the fit holds, so the count is the same in both runs.
  page.Figure(FitCurveFigure(s, fit, false), n + "observed and fitted, linear scale");
  page.Figure(FitCurveFigure(s, fit, true), n + "observed and fitted, log scale");
  page.Figure(ResidualFigure(s, fit, false), n + "weighted residuals against time");
  page.Figure(ResidualFigure(s, fit, true),
              n + "weighted residuals against the predicted concentration");
  o << "</div>\n<h4>Goodness of fit</h4>\n";
  page.ParamTable(fit.statistics, false);
  o << "<h4>Primary parameters</h4>\n";
  page.ParamTable(fit.primary, true);
  if (!fit.secondary.empty()) {
    o << "<h4>Secondary parameters</h4>\n";
    page.ParamTable(fit.secondary, false);
  }
  if (fit.warnings.empty()) {
    o << "<p>No warnings.</p>\n";
  } else {
    o << "<ul class=\"warn\">";
    for (const std::string& w : fit.warnings) o << "<li>" << EscapeHtml(w) << "</li>";
    o << "</ul>\n";
  }
}

void NcaPart(Page& page, const StudySection& s, const RecordSection& r) {
  // The analysis must be present, as RecordPart checks.
  const NcaSection& nca = *r.nca;
  std::ostream& o = page.out();
  o << "<h4>Non-compartmental analysis of the data</h4>\n<div class=\"plots\">\n";
  page.Figure(LambdaZFigure(s, nca),
              "Record " + std::to_string(r.record) + ": λz regression; filled points are used");
  // Wraps the table and the flags into one cell of the plots grid, so that they sit beside the
  // plot where the page is wide enough. The two closing tags at the end of the function belong to
  // this element and to the grid.
  o << "<div>";
  page.ParamTable(nca.values, false);
  if (nca.flags.empty()) {
    o << "<p>No flags.</p>";
  } else {
    o << "<ul class=\"warn\">";
    for (const std::string& f : nca.flags) o << "<li>" << EscapeHtml(f) << "</li>";
    o << "</ul>";
  }
  o << "</div></div>\n";
}

void RecordPart(Page& page, const StudySection& s, const RecordSection& r) {
  std::ostream& o = page.out();
  // This id is the target of the record links in the model selection table.
  o << "<section class=\"record\" id=\"record-" << r.record << "\"><h3>" << EscapeHtml(r.heading)
    << "</h3>\n";
  if (!r.description.empty()) o << "<p>" << EscapeHtml(r.description) << "</p>\n";
  // A message does not end the record: a fit, moments or an analysis that is present still follows
  // it.
  if (!r.message.empty()) o << "<p class=\"warn\">" << EscapeHtml(r.message) << "</p>\n";
  if (r.fit) FitPart(page, s, r);
  if (!r.moments.empty()) {
    o << "<table><tr><th>Moment</th><th>Unit</th><th>0 - ∞</th><th>0 - T[n]</th></tr>\n";
    for (std::size_t k = 0; k < r.moments.size(); ++k) {
      // The two lists are paired by position. Where moments_last is shorter, an empty cell keeps
      // the row at four columns.
      o << "<tr>" << Cell(r.moments[k].label) << Cell(r.moments[k].unit) << Cell(r.moments[k].value)
        << (k < r.moments_last.size() ? Cell(r.moments_last[k].value) : "<td></td>") << "</tr>\n";
    }
    o << "</table>\n";
    for (const std::string& w : r.moment_warnings)
      o << "<p class=\"warn\">" << EscapeHtml(w) << "</p>\n";
  }
  if (r.nca) NcaPart(page, s, r);
  o << "</section>\n";
}

// One fit record of the regimen page: the multiple-dose curve on both scales with the
// steady-state band, and the values of the first dose and at steady state.
void RegimenRecordPart(Page& page, const StudySection& s, const RegimenRecord& r) {
  std::ostream& o = page.out();
  o << "<h3>" << EscapeHtml(r.heading) << "</h3>\n";
  // A record with a message shows that alone, without curve or table. The test gives the same
  // answer in both runs, so the figures still match their drawings.
  if (!r.message.empty()) {
    o << "<p class=\"warn\">" << EscapeHtml(r.message) << "</p>\n";
    return;
  }
  o << "<p>" << EscapeHtml(r.method) << "</p>\n<div class=\"plots\">\n";
  const std::string n = "Record " + std::to_string(r.record) + ": ";
  page.Figure(RegimenFigure(s, r, false), n + "the regimen, linear scale");
  page.Figure(RegimenFigure(s, r, true), n + "the regimen, log scale");
  o << "</div>\n<table><tr><th>Value</th><th>Unit</th><th>First dose</th>"
       "<th>Steady state</th></tr>\n";
  for (const RegimenRow& v : r.values)
    o << "<tr>" << Cell(v.label) << Cell(v.unit) << Cell(v.first) << Cell(v.steady) << "</tr>\n";
  o << "</table>\n";
}

// Holds no figures and is called once, outside Page::Write, like StudyPart.
void SummaryPart(Page& page, const ReportModel& model) {
  std::ostream& o = page.out();
  o << "<section class=\"record\"><h2 id=\"summary\">Summary statistics per group</h2>\n";
  for (const GroupSection& g : model.groups) {
    o << "<h3>Group " << g.group << "</h3>\n<p>" << EscapeHtml(g.summary_note) << "</p>\n";
    o << "<table><tr><th>Parameter</th><th>Unit</th><th>n</th><th>Mean</th><th>SD</th>"
         "<th>CV%</th><th>Geom. mean</th><th>Geom. CV%</th><th>Median</th><th>Min</th>"
         "<th>Max</th></tr>\n";
    for (const SummaryRow& r : g.summary) {
      o << "<tr>" << Cell(r.label) << Cell(r.unit) << "<td class=\"n\">" << r.n << "</td>"
        << Cell(r.mean) << Cell(r.sd) << Cell(r.cv_pct) << Cell(r.geometric_mean)
        << Cell(r.geometric_cv_pct) << Cell(r.median) << Cell(r.min) << Cell(r.max) << "</tr>\n";
    }
    o << "</table>\n";
  }
  o << "</section>\n";
}

}  // namespace

// out_ and the Page write to the same stream, which must outlive this object. Text sent to out_
// skips the check for the collecting run, so inside a part given to Write it would appear twice;
// parts use page.out() instead.
ReportPage::ReportPage(std::ostream& out) : out_(out), page_(std::make_unique<Page>(out)) {}
// Defined here because unique_ptr needs the complete type to delete a Page, and Page is complete
// at this point.
ReportPage::~ReportPage() = default;

// The set of shown records has to match the records later passed to Records, since the links in
// the group parts are made from it before those sections exist.
void ReportPage::Begin(const ReportModel& model, const std::set<int>& shown) {
  out_ << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<meta "
          "name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
       << EscapeHtml(model.study.heading) << "</title>\n<style>" << kStyle
       << "</style></head>\n<body>\n";
  StudyPart(*page_, model.study, model.regimen.has_value());
  out_ << "<h2 id=\"groups\">Groups</h2>\n";
  // One Write per group, so the drawings of one group at most are held at a time.
  for (const GroupSection& g : model.groups)
    page_->Write([&] { GroupPart(*page_, model.study, g, shown); });
  out_ << "<h2 id=\"records\">Records</h2>\n";
  if (model.records_left_out > 0) {
    out_ << "<p>" << model.records_left_out
         << " written record(s) outside the range asked for are not shown.</p>\n";
  }
}

// Writes nothing around the records, so a further call simply continues the list.
void ReportPage::Records(const StudySection& study, const std::vector<RecordSection>& records) {
  constexpr std::size_t kRecordsPerPart = 16;  // bounds the drawings held at one time
  // 40 records make three parts: 0 to 15, 16 to 31 and 32 to 39. A record asks for five figures at
  // most, four for the fit and one for the analysis, so a part holds up to 80 drawings. An empty
  // list writes nothing.
  for (std::size_t first = 0; first < records.size(); first += kRecordsPerPart) {
    page_->Write([&] {
      const std::size_t end = std::min(records.size(), first + kRecordsPerPart);
      for (std::size_t i = first; i < end; ++i) RecordPart(*page_, study, records[i]);
    });
  }
}

void ReportPage::End(const ReportModel& model) {
  // The same condition decides in Begin whether the navigation links to this section.
  if (model.regimen) {
    const RegimenSection& regimen = *model.regimen;
    out_ << "<section class=\"record\"><h2 id=\"regimen\">Dosing regimen: "
         << EscapeHtml(regimen.title) << "</h2>\n";
    if (regimen.records.empty()) out_ << "<p>None of the records shown holds a fit.</p>\n";
    constexpr std::size_t kRecordsPerPart = 16;  // bounds the drawings held at one time
    // Split as in Records; with two figures per record a part holds up to 32 drawings.
    for (std::size_t first = 0; first < regimen.records.size(); first += kRecordsPerPart) {
      page_->Write([&] {
        const std::size_t end = std::min(regimen.records.size(), first + kRecordsPerPart);
        for (std::size_t i = first; i < end; ++i)
          RegimenRecordPart(*page_, model.study, regimen.records[i]);
      });
    }
    out_ << "</section>\n";
  }
  // Written with or without a regimen, so the summary link in the navigation has its target.
  SummaryPart(*page_, model);
  out_ << "</body></html>\n";
}

void WriteReportHtml(const ReportModel& model, std::ostream& out) {
  std::set<int> shown;
  // Gathered before Begin, because the group parts come first on the page and already link to the
  // records.
  for (const RecordSection& r : model.records) shown.insert(r.record);
  ReportPage page(out);
  page.Begin(model, shown);
  page.Records(model.study, model.records);
  page.End(model);
}

}  // namespace felk::report
