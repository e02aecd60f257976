// The report's plots as figures: the same for the page and for felktool plot.
#pragma once

#include <string>

#include "plot/figure.h"
#include "report/report_model.h"

namespace felk::report {

// Observed points and the fitted curve, on a linear or a log concentration scale.
plot::Figure FitCurveFigure(const StudySection& study, const FitSection& fit, bool log_scale);
// Weighted residuals against time, or against the predicted concentration.
plot::Figure ResidualFigure(const StudySection& study, const FitSection& fit, bool by_predicted);
// Log concentrations with the points of the lambda-z regression filled and its line.
plot::Figure LambdaZFigure(const StudySection& study, const NcaSection& nca);
// Every subject's curve of a group, one colour and marker each.
plot::Figure SpaghettiFigure(const StudySection& study, const GroupSection& group, bool log_scale);
// The mean curve of a group with bars of one SD.
plot::Figure MeanFigure(const StudySection& study, const GroupSection& group);

// The curve of a dosing regimen with the band from the steady-state trough to its peak.
plot::Figure RegimenFigure(const StudySection& study, const RegimenRecord& regimen, bool log_scale);

}  // namespace felk::report
