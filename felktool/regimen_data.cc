/*
 * Simulates a regimen from the study's current record and turns the result into a report page: a
 * curve, the steady-state band, and a table that sets the first dose beside the steady state. A
 * value that does not exist is entered as missing with its reason, so each row keeps both columns.
 * If the simulation fails, the page carries only its record number, heading and message.
 */
#include "felktool/regimen_data.h"

#include "felktool/export_format.h"
#include "felktool/simulate_output.h"

namespace felk::tool {
namespace {

constexpr int kCurveSteps = 300;  // steps of a regimen's curve over its whole length; each peak is added

report::Value Optional(const std::optional<double>& v, const char* why) {
  return v ? report::Value::Of(*v) : report::Value::Missing(why);
}

}  // namespace

std::string RegimenTitle(const RegimenRequest& request, const UnitStrings& units) {
  return Number(request.Dose) + " " + units.DoseUnit + " every " + Number(request.Tau) + " " +
         units.TimeUnit + ", " + std::to_string(request.Doses) +
         (request.Doses == 1 ? " dose" : " doses");
}

report::RegimenRecord RegimenRecordOf(const OutputStudy& study, const std::string& heading,
                                      const RegimenRequest& request) {
  report::RegimenRecord page;
  page.record = study.Record.RecordNo;
  page.heading = heading;
  RegimenRequest r = request;
  // The request's own step is replaced in a copy. Ten doses every 12 h give 11 * 12 / 300 = 0.44
  // h, so the number of steps stays the same however long the regimen is.
  r.Step = (r.Doses + 1) * r.Tau / kCurveSteps;
  Regimen regimen;
  if (Status s = SimulateRegimen(study.Record, study.Data, r, regimen); !s) {
    page.message = "No regimen: " + s.message + ".";
    return page;
  }
  page.method = SimulationMethod(regimen, study.Units.TimeUnit);
  page.curve.name = "Concentration";
  for (const RegimenPoint& p : regimen.Points) {
    page.curve.t.push_back(p.Time);
    page.curve.c.push_back(p.Conc);
  }
  const IntervalValues& first = regimen.FirstDose;
  // Empty when there is no steady-state interval; the band is then left unset and the second
  // column says why.
  const std::optional<IntervalValues>& ss = regimen.Steady.Interval;
  if (ss) {
    page.cmin_ss = ss->Cmin;
    page.cmax_ss = ss->Cmax;
  }
  const UnitStrings& u = study.Units;
  const char* none = "no whole interval simulated";
  // The member pointer reads the same field from both intervals, so the two columns of a row
  // cannot get out of step.
  auto row = [&](const char* label, const std::string& unit, double IntervalValues::*field) {
    page.values.push_back({label, unit, report::Value::Of(first.*field),
                           ss ? report::Value::Of((*ss).*field) : report::Value::Missing(none)});
  };
  row("Cmax", u.ConcUnit, &IntervalValues::Cmax);
  row("Tmax after the dose", u.TimeUnit, &IntervalValues::Tmax);
  row("Cmin, the trough before the next dose", u.ConcUnit, &IntervalValues::Cmin);
  row("Cavg", u.ConcUnit, &IntervalValues::Cavg);
  row("AUC(τ)", u.AucUnit, &IntervalValues::AucTau);
  // Not built with row, because this field is optional and can be missing in either interval by
  // itself.
  page.values.push_back({"Fluctuation", "%", Optional(first.FluctuationPct, "Cavg is 0"),
                         ss ? Optional(ss->FluctuationPct, "Cavg is 0")
                            : report::Value::Missing(none)});
  // This row and the next describe the approach to steady state, so their first-dose column is
  // always missing.
  page.values.push_back({"Accumulation ratio", "", report::Value::Missing("at steady state only"),
                         Optional(regimen.Steady.AccumulationRatio, "no area of the first dose")});
  page.values.push_back({"Time to 90 % of the steady-state trough", u.TimeUnit,
                         report::Value::Missing("at steady state only"),
                         Optional(regimen.Steady.TimeTo90Pct, "not reached")});
  return page;
}

}  // namespace felk::tool
