// The reference optimum of one fit: a multi-start over the rate constants (and a grid of lag
// times) with the linear coefficients solved by weighted linear least squares (variable
// projection), polished on the full objective by Levenberg-Marquardt, all in double precision.
// It shares no code with the engine.
#pragma once

#include <string>

#include "tests/validation/reference_objective.h"

namespace felk::validation {

struct ReferenceFit {
  double Wss = 0;
  ParamVector Params{};  // the package's order
  // The optimum lies inside the model's domain: finite positive coefficients (the terminal one
  // for models 8 and 9, whose absorption may lie between the two phases), a curve above 0 after
  // the lag, distinct finite rates no faster than 100 / t(1), a lag time not below 0. Fits
  // without it have no optimum that a fitter could be asked to reach.
  bool Attained = false;
  // The point found lies inside the model's domain (JudgeDomain); when it is not attained the
  // optimum is a limit, such as a rate running to infinity, approached by this point.
  bool InDomain = false;
  std::string Verdict;  // why the optimum is not attained; empty when it is
};

// `extra_start` (may be null): one more start, such as the parameters the data were made with.
ReferenceFit FitReference(const ReferenceProblem& problem, const ParamVector* extra_start);

// The model's domain, as every stored fit must respect it: finite parameters, every rate
// constant above 0 and a lag time not below 0 (models 1-9); Vm, Km, V and Ka above 0 (models
// 10-12). Empty inside it, else the reason.
std::string JudgeDomain(int model, const ParamVector& p);
// The same for a point of `problem`, and for the models with lag also no drug before the lag:
// the formula, which the clipping sets to 0 where it is negative, is not above 0 at a sample
// before the lag time.
std::string JudgeDomain(const ReferenceProblem& problem, const ParamVector& p);

// The judgement of a parameter vector of `problem`'s model, as FitReference makes it; empty
// when the point lies inside the model's domain.
std::string JudgeReferencePoint(const ReferenceProblem& problem, const ParamVector& p);

}  // namespace felk::validation
