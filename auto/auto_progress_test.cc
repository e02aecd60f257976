#include "screens/auto_progress.h"

#include <gtest/gtest.h>

#include "testing/test_console.h"

namespace felk::autocomp {
namespace {

// Each fitter writes its title and iteration line in its own colours, yellow afterwards, and
// its precision on row 18.
TEST(AutoProgress, TitlesIterationLineAndPrecision) {
  struct Case {
    FitterKind fitter;
    const char* title;
    int title_fg;
    int line_fg;
  };
  const Case cases[] = {
      {FitterKind::Marquardt, " ** Marquardt method ** ", 14, 13},
      {FitterKind::Simplex, " ** Simplex method **        ", 11, 12},
  };
  for (const Case& c : cases) {
    RunScripted(
        [&](Platform& p) {
          AutoProgress progress(p);
          progress.OnTitle(c.fitter);
          EXPECT_EQ(p.RowText(12, 4, 3 + static_cast<int>(std::string(c.title).size())),
                    c.title);
          EXPECT_EQ(p.CellAt(12, 4).fg, c.title_fg);
          progress.OnIteration(c.fitter, 12, 2.5f);
          EXPECT_EQ(p.RowText(10, 10, 13), " 12 ");
          EXPECT_EQ(p.RowText(10, 25, 29), " 2.5 ");
          EXPECT_EQ(p.CellAt(10, 10).fg, c.line_fg);
          EXPECT_EQ(p.CurrentForeground(), 14);
          // The fitters' precision stands on row 18; row 19 keeps the program's start value.
          ShowPrecision(p, 0.001f);
          progress.OnPrecision(c.fitter, PrecisionChange::Start, 0.001f);
          EXPECT_EQ(p.RowText(18, 4, 20), "Precision : .001 ");
          progress.OnPrecision(c.fitter, PrecisionChange::Relaxed, 0.01f);
          EXPECT_EQ(p.RowText(18, 4, 19), "Precision : .01 ");
          progress.OnPrecision(c.fitter, PrecisionChange::Raised, 0.1f);
          EXPECT_EQ(p.RowText(18, 4, 19), "Precision : .01 ");
          EXPECT_EQ(p.RowText(19, 4, 20), "Precision : .001 ");
          return 0;
        },
        "felkauto", "");
  }
}

}  // namespace
}  // namespace felk::autocomp
