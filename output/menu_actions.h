// The tables and plots the menus of the output program call. Each works on the study and, where
// it says "current record", on study.RecordNo / study.Record / study.Data as LoadRecord left them.
#pragma once

#include "pk/output_study.h"
#include "platform/platform.h"

namespace felk {

// ---- Observed and calculated concentrations (current record) ------------------------------
void ShowComparison(Platform& platform, OutputStudy& study);   // screen table, its pauses
void PrintComparison(Platform& platform, OutputStudy& study);  // printer table (no plots)

// ---- Statistical moments --------------------------------------------------------------------
void ShowMomentRecord(Platform& platform, OutputStudy& study);   // current record, both areas
void PrintMomentRecord(Platform& platform, OutputStudy& study);  // current record, both areas
// The two tables and the plots of groups return the first damaged record they met.
Status PrintMeanMomentTable(Platform& platform, OutputStudy& study);     // mean data, all groups
Status PrintSubjectMomentTable(Platform& platform, OutputStudy& study);  // subjects, all groups

// ---- Concentration-time plots ---------------------------------------------------------------
// One-record plot of the current record, normal or logarithmic scale, ends with the tone and
// a key, then the text screen in 7 on 9.
void PlotRecord(Platform& platform, OutputStudy& study, bool log_scale);
// Panel picture of the mean-data fits of group g (linear models), with its caption screen and
// the printer caption.
Status PlotGroupPanels(Platform& platform, OutputStudy& study, int group, bool log_scale);
// Two-scale panel picture of group g (nonlinear models), caption screen and printer caption.
Status PlotNonlinearTwoScale(Platform& platform, OutputStudy& study, int group);

// ---- Correlation plot and error scattergrams (current record, a fitted one) ----------------
// The three plots in their order: correlation, residuals against time, against C(cal).
void PlotDiagnostics(Platform& platform, OutputStudy& study);

}  // namespace felk
