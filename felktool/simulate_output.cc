/*
 * Turns a computed Regimen and its header into a text table, a CSV curve or a JSON object; nothing
 * is calculated here. Rows builds one list of first-dose and steady-state values that both the
 * text and the JSON writer walk, so the two show the same values in the same order.
 * SimulationMethod puts the outcome of the calculation into words for the text output. Values that
 * may be missing stay optional until they are printed.
 */
#include "felktool/simulate_output.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "felktool/export_format.h"

namespace felk::tool {
namespace {

// One line of the table, or one key in each of two JSON objects. The two names point at string
// literals, so the row does not own them. The list in Rows fills the fields by position, so their
// order here must stay in step with it.
struct ValueRow {
  const char* key;    // JSON name
  const char* label;  // text table
  std::string unit;
  std::optional<double> first, steady;
};

// Takes the field as a pointer to member, so one function serves Cmax, Tmax and the others; an
// absent interval gives an absent value instead of being dereferenced.
std::optional<double> Of(const std::optional<IntervalValues>& v, double IntervalValues::*field) {
  if (!v) return std::nullopt;
  return (*v).*field;
}

std::vector<ValueRow> Rows(const SimulationHeader& h, const Regimen& r) {
  // The first dose is always there, but wrapping it in an optional lets Of read it the same way as
  // the steady state, which may be missing.
  const std::optional<IntervalValues> first = r.FirstDose;
  const std::optional<IntervalValues>& ss = r.Steady.Interval;
  // The order here is the order of the text table and of the JSON keys. Fluctuation does not go
  // through Of because it is itself optional, whereas Of takes pointers to plain double fields.
  std::vector<ValueRow> rows = {
      {"cmax", "Cmax", h.conc_unit, Of(first, &IntervalValues::Cmax), Of(ss, &IntervalValues::Cmax)},
      {"tmax", "Tmax after the dose", h.time_unit, Of(first, &IntervalValues::Tmax),
       Of(ss, &IntervalValues::Tmax)},
      {"cmin", "Cmin (trough)", h.conc_unit, Of(first, &IntervalValues::Cmin),
       Of(ss, &IntervalValues::Cmin)},
      {"cavg", "Cavg", h.conc_unit, Of(first, &IntervalValues::Cavg), Of(ss, &IntervalValues::Cavg)},
      {"auc_tau", "AUC(tau)", h.auc_unit, Of(first, &IntervalValues::AucTau),
       Of(ss, &IntervalValues::AucTau)},
      {"fluctuation_pct", "Fluctuation", "%", r.FirstDose.FluctuationPct,
       ss ? ss->FluctuationPct : std::nullopt},
  };
  return rows;
}

std::string Cell(const std::optional<double>& v) { return v ? Number(*v) : "-"; }

// Leaves the object open: the caller writes the closing brace, which lets steady_state take
// further keys after the shared ones.
void JsonValues(const char* name, const std::vector<ValueRow>& rows, bool steady,
                std::ostream& out) {
  out << "  " << JsonString(name) << ": {";
  const char* sep = "";
  for (const ValueRow& row : rows) {
    out << sep << JsonString(row.key) << ": " << JsonNumber(steady ? row.steady : row.first);
    sep = ", ";
  }
}

}  // namespace

std::string SimulationMethod(const Regimen& r, const std::string& time_unit) {
  // Superposition adds up shifted copies of one curve and needs concentrations proportional to
  // dose. Michaelis-Menten elimination saturates, so those regimens are integrated and only they
  // can miss the steady state numerically.
  if (!r.Integrated) {
    return "Superposition of the record's fitted curve, scaled to the dose; the steady state in "
           "closed form.";
  }
  std::string text =
      "Michaelis-Menten kinetics: no superposition; the curve is integrated numerically through "
      "the doses. ";
  // Three outcomes: reached; not reached but with a whole interval to report, where FromDose names
  // the dose used; and no whole interval at all, where there are no values to describe.
  if (r.Steady.Reached) {
    text += "The steady state was reached numerically: the values are those of dose " +
            std::to_string(r.Steady.FromDose) + ".";
  } else if (r.Steady.Interval) {
    text += "The steady state was not reached within " + Number(r.Until) + " " + time_unit +
            ": the values are those of dose " + std::to_string(r.Steady.FromDose) +
            ", the last whole interval.";
  } else {
    text += "The steady state was not reached within " + Number(r.Until) + " " + time_unit +
            ": no dosing interval ends within the curve.";
  }
  return text;
}

void WriteSimulationText(const SimulationHeader& h, const Regimen& r, std::ostream& out) {
  const RegimenRequest& q = h.request;
  out << "Record " << h.record << ", model " << h.model << " (" << h.model_name << "): "
      << Number(q.Dose) << " " << h.dose_unit << " every " << Number(q.Tau) << " " << h.time_unit
      << ", " << q.Doses << (q.Doses == 1 ? " dose" : " doses");
  // An infusion time of 0 means the doses are not infused, and the phrase is left out.
  if (r.Infusion > 0) out << ", each infused over " << Number(r.Infusion) << " " << h.time_unit;
  out << "\n" << SimulationMethod(r, h.time_unit) << "\n\n";

  // Both layouts fit easily: the wider one takes 22 + 14 + 14 + 14 characters, three spaces and a
  // newline, 68 in all. The widths are minimums, so a long label or unit pushes its columns right,
  // and snprintf cuts at the buffer's size instead of writing past it.
  char line[160];
  std::snprintf(line, sizeof line, "%-22s %-14s %14s %14s\n", "", "unit", "first dose",
                "steady state");
  out << line;
  std::vector<ValueRow> rows = Rows(h, r);
  // These two have no first-dose value and are added here, not in Rows, because the JSON writer
  // puts them into steady_state itself. Their keys are empty since the text table prints labels
  // only.
  rows.push_back({"", "Accumulation ratio", "", std::nullopt, r.Steady.AccumulationRatio});
  rows.push_back({"", "Time to 90 % of Css", h.time_unit, std::nullopt, r.Steady.TimeTo90Pct});
  for (const ValueRow& row : rows) {
    // The strings made by Cell are temporaries that live until the end of this statement, long
    // enough for snprintf to read them.
    std::snprintf(line, sizeof line, "%-22s %-14s %14s %14s\n", row.label, row.unit.c_str(),
                  Cell(row.first).c_str(), Cell(row.steady).c_str());
    out << line;
  }
  out << "\n";
  std::snprintf(line, sizeof line, "%6s %14s %14s %14s %14s\n", "dose", "time", "peak time",
                "peak", "trough");
  out << line;
  for (const DoseRow& d : r.Doses) {
    std::snprintf(line, sizeof line, "%6d %14s %14s %14s %14s\n", d.DoseNo,
                  Number(d.DoseTime).c_str(), Number(d.PeakTime).c_str(), Number(d.Peak).c_str(),
                  Number(d.Trough).c_str());
    out << line;
  }
  out << r.Points.size() << " points from 0 to " << Number(r.Until) << " " << h.time_unit
      << " (--format csv or json gives them)\n";
}

// With no points the output is the header line alone. Units are not written, so a reader has to
// take them from the text or JSON form.
void WriteSimulationCsv(const Regimen& r, std::ostream& out) {
  WriteCsvRow({"time", "conc", "dose"}, out);
  for (const RegimenPoint& p : r.Points)
    WriteCsvRow({Number(p.Time), Number(p.Conc), std::to_string(p.DoseNo)}, out);
}

void WriteSimulationJson(const SimulationHeader& h, const Regimen& r, std::ostream& out) {
  const RegimenRequest& q = h.request;
  out << "{\n  \"record\": " << h.record << ",\n  \"model\": " << h.model
      << ",\n  \"model_name\": " << JsonString(h.model_name) << ",\n  \"dose\": "
      << JsonNumber(q.Dose) << ",\n  \"tau\": " << JsonNumber(q.Tau) << ",\n  \"doses\": "
      << q.Doses << ",\n  \"infusion\": "
      << (r.Infusion > 0 ? JsonNumber(r.Infusion) : std::string("null"))
      << ",\n  \"until\": " << JsonNumber(r.Until) << ",\n  \"step\": " << JsonNumber(r.Step)
      << ",\n  \"method\": "
      << JsonString(r.Integrated ? "numerical integration" : "superposition")
      << ",\n  \"units\": {\"time\": " << JsonString(h.time_unit)
      << ", \"conc\": " << JsonString(h.conc_unit) << ", \"dose\": " << JsonString(h.dose_unit)
      << ", \"auc\": " << JsonString(h.auc_unit) << ", \"fluctuation_pct\": \"%\"},\n";
  out << "  \"points\": [";
  // The first element gets no comma before it and the others do, which keeps the array valid for
  // no points, one or many.
  for (std::size_t i = 0; i < r.Points.size(); ++i) {
    const RegimenPoint& p = r.Points[i];
    out << (i ? ",\n    " : "\n    ") << "{\"time\": " << JsonNumber(p.Time)
        << ", \"conc\": " << JsonNumber(p.Conc) << ", \"dose\": " << p.DoseNo << "}";
  }
  out << "\n  ],\n  \"per_dose\": [";
  for (std::size_t i = 0; i < r.Doses.size(); ++i) {
    const DoseRow& d = r.Doses[i];
    out << (i ? ",\n    " : "\n    ") << "{\"dose\": " << d.DoseNo
        << ", \"time\": " << JsonNumber(d.DoseTime) << ", \"peak_time\": "
        << JsonNumber(d.PeakTime) << ", \"peak\": " << JsonNumber(d.Peak)
        << ", \"trough\": " << JsonNumber(d.Trough) << "}";
  }
  out << "\n  ],\n";
  const std::vector<ValueRow> rows = Rows(h, r);
  // The first-dose object is closed straight after its values; the steady-state one is closed only
  // after the four extra keys below.
  JsonValues("first_dose", rows, false, out);
  out << "},\n";
  JsonValues("steady_state", rows, true, out);
  // from_dose is null for superposition, whose steady state is in closed form and belongs to no
  // particular dose, and also when integration found no dose to name.
  out << ", \"accumulation_ratio\": " << JsonNumber(r.Steady.AccumulationRatio)
      << ", \"time_to_90pct\": " << JsonNumber(r.Steady.TimeTo90Pct)
      << ", \"reached\": " << (r.Steady.Reached ? "true" : "false") << ", \"from_dose\": "
      << (r.Integrated && r.Steady.FromDose > 0 ? std::to_string(r.Steady.FromDose) : "null")
      << "}\n}\n";
}

}  // namespace felk::tool
