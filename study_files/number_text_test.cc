#include "study_files/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace felk {
namespace {

TEST(NumberTextTest, FreeFormat) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {0.5f, " .5 "},
      {-3.0f, "-3 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},
      {1E-7f, " 1E-07 "},
      {12345678.0f, " 1.234568E+07 "},
      {1234567.0f, " 1234567 "},
      {100.0f, " 100 "},
      {-2.5f, "-2.5 "},
      {-0.25f, "-.25 "},
      {999.9999f, " 999.9999 "},
      {123.456f, " 123.456 "},
      {0.001f, " .001 "},
      {0.0001f, " 1E-04 "},  // below .001 the exponent form is shorter to read
      {0.0123f, " .0123 "},
      {1.0f / 30.0f, " 3.333334E-02 "},  // would need eight places after the point
      {1E10f, " 1E+10 "},
      {-1.5E-20f, "-1.5E-20 "},
      {9999999.0f, " 9999999 "},
      {1.9999999f, " 2 "},  // rounding to seven digits carries over
      {99999999.0f, " 1E+08 "},
      {3.4028235E38f, " 3.402823E+38 "},
      // Exact ties between two last digits go to the even one.
      {12345685.0f, " 1.234568E+07 "},
      {12345675.0f, " 1.234568E+07 "},
      {12345665.0f, " 1.234566E+07 "},
      {10000005.0f, " 1E+07 "},
      {4.484155E-44f, " 4.484155E-44 "},  // a denormal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreeNumber(c.value), c.text) << c.value;
    const std::string text = c.text;
    EXPECT_EQ(NumberText(c.value), text.substr(0, text.size() - 1)) << c.value;
  }
}

TEST(NumberTextTest, ConvertedToTextAndFileNotation) {
  EXPECT_EQ(NumberText(100.0f), " 100");
  EXPECT_EQ("SCALE :" + NumberText(100.0f), "SCALE : 100");
  EXPECT_EQ(NumberText(-3.0f), "-3");
  // Labels of a logarithmic axis: bottom x 10^i.
  std::string labels;
  // The float nearest to one tenth is not exactly .1, yet the labels stay short because only seven
  // significant digits are printed.
  float label = 0.1f;
  for (int i = 0; i < 4; ++i, label *= 10.0f) labels += FileNumber(label) + " ";
  EXPECT_EQ(labels, ".1 1 10 100 ");
  // Residual labels k x 4 / 5.
  std::string residuals;
  // Multiplying before dividing leaves a single rounding per label: k = 3 gives 12 / 5, printed as
  // "2.4".
  for (int k = 0; k <= 5; ++k) residuals += FileNumber(static_cast<float>(k) * 4.0f / 5.0f) + " ";
  EXPECT_EQ(residuals, "0 .8 1.6 2.4 3.2 4 ");
  EXPECT_EQ(FileNumber(0.5f), ".5");
  EXPECT_EQ(FileNumber(-2.5f), "-2.5");
  EXPECT_EQ(FileNumber(1E-7f), "1E-07");
  EXPECT_EQ(FileNumber(12345678.0f), "1.234568E+07");
}

// NaN takes the blank of a number without a minus sign. Infinity fits no picture, so it gets the
// same "%" prefix as a number that is too wide, followed by its free text with the sign blank.
TEST(NumberTextTest, NonFiniteValuesAreShownNotHidden) {
  EXPECT_EQ(NumberText(std::numeric_limits<float>::quiet_NaN()), " NaN");
  EXPECT_EQ(NumberText(-std::numeric_limits<float>::infinity()), "-Inf");
  EXPECT_EQ(PictureNumber("##.##", std::numeric_limits<float>::infinity()), "% Inf");
}

// With " ####.###" and 3.14159 the leading blank is copied, "3" is set to the right of four
// places, and ".142" follows, nine characters in all. With " ##.##^^^^" and 234.56 one of the two
// places is kept for the sign, which leaves one digit before the point: 2.35E+02.
TEST(NumberTextTest, Pictures) {
  struct Case {
    const char* picture;
    float value;
    const char* text;
  } cases[] = {
      {" ####.###", 3.14159f, "    3.142"},
      {" ####.###", 0.5f, "    0.500"},
      {" ####.###", -12.5f, "  -12.500"},
      {" ####.###", 12345.6f, " %12345.600"},  // too wide: "%" and the whole number
      {" ####.##", 2.675f, "    2.68"},        // half away from zero on the printed digits
      {" ####.##", 0.005f, "    0.01"},
      {" ####", 7.0f, "    7"},
      {" ####", 12.5f, "   13"},
      {"##", 5.0f, " 5"},
      {"###", 1E10f, "%10000000000"},
      {"###.#", 12.25f, " 12.3"},
      {"###.#", -12.25f, "-12.3"},
      {"#.####", 0.99874f, "0.9987"},
      {"#.####", 1.0f, "1.0000"},
      {"#.####", -0.5f, "-.5000"},  // no room for the zero before the point
      {"#.####", -1.5f, "%-1.5000"},
      {"#.##", -0.001f, "-.00"},
      {"##.##", 9.999f, "10.00"},
      {"#.##", 9.999f, "%10.00"},  // rounding makes it too wide
      {"#####.#", -150.25f, " -150.3"},
      {"###.###", -12.5f, "-12.500"},
      {"######.#####", 999999.0f, "999999.00000"},
      {" ######.######", 123.456789f, "    123.456800"},  // seven digits, then zeros
      {" ##########.######", 0.0f, "          0.000000"},
      // The exponent field: one "#" before the point holds the sign.
      {"#.###^^^^", 1234.5f, " .123E+04"},
      {"#.###^^^^", -0.012345f, "-.123E-01"},
      {"#.###^^^^", 0.0f, " .000E+00"},
      {" ##.##^^^^", 234.56f, "  2.35E+02"},
      {" ##.##^^^^", 9.999f, "  1.00E+01"},  // rounding carries into the exponent
      {" #.####^^^^", 123456.0f, "  .1235E+06"},
      {" #.#####^^^^", 1234567.0f, "  .12346E+07"},
      {" ###.##^^^^", 1E-7f, "  10.00E-08"},
      {"#^^^^", 5.0f, " 5E+00"},
      {"Record ###", 42.0f, "Record  42"},  // text around the field is kept
      {"(##)", 3.0f, "( 3)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureNumber(c.picture, c.value), c.text) << c.picture << " " << c.value;
  }
}

// The result is exactly as long as the width: short text is padded on the right, long text is cut,
// and width 0 gives an empty string.
TEST(NumberTextTest, StringPictures) {
  EXPECT_EQ(PictureString(6, "S.D."), "S.D.  ");
  EXPECT_EQ(PictureString(4, "Mean"), "Mean");
  EXPECT_EQ(PictureString(4, "Marquardt"), "Marq");
  EXPECT_EQ(PictureString(3, ""), "   ");
  EXPECT_EQ(PictureString(0, "x"), "");
}

// The value and the flag are separate answers. "12abc" yields 12 but is not wholly a number, while
// "1E" counts as a complete 1 and "D" works as an exponent letter. Too large a value stops at the
// largest float and clears the flag.
TEST(NumberTextTest, Reading) {
  struct Case {
    const char* text;
    float value;
    bool ok;
  } cases[] = {
      {".5", 0.5f, true},
      {"  12.5  ", 12.5f, true},
      {"-3", -3.0f, true},
      {"+2", 2.0f, true},
      {"1E3", 1000.0f, true},
      {"1.5e-2", 0.015f, true},
      {"2D2", 200.0f, true},
      {"1E", 1.0f, true},
      {"1E-07", 1E-7f, true},
      {"0", 0.0f, true},
      {"12abc", 12.0f, false},
      {"1 2", 1.0f, false},
      {"abc", 0.0f, false},
      {"", 0.0f, false},
      {".", 0.0f, false},
      {"-", 0.0f, false},
      {"\"5\"", 0.0f, false},
      {"1e50", FLT_MAX, false},  // never an infinity
      {"-1e999999999999", -FLT_MAX, false},
      {"1e-999999", 0.0f, false},
  };
  for (const Case& c : cases) {
    // Starting from the opposite of the expected answer makes a row fail if ParseNumber leaves the
    // flag untouched.
    bool ok = !c.ok;
    EXPECT_EQ(ParseNumber(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  EXPECT_EQ(ParseNumber("7"), 7.0f);  // `ok` is optional
}

// What the package writes, it reads back to the same seven significant digits.
TEST(NumberTextTest, FileNotationRoundTrips) {
  // The two extremes are the largest float and the smallest normal one. The latter is written
  // rounded down, so its text lies just below the normal range and must still not be read as 0.
  const float values[] = {0.5f,          1.0f / 3.0f,     1E-7f, 12345678.0f, -2.5f,
                          3.4028235E38f, 1.17549435E-38f, 0.1f,  123.456f,    98765.43f};
  for (float v : values) {
    const float back = ParseNumber(FileNumber(v));
    // Half a unit in the seventh digit is at most 5E-7 of the value. 12345678 is written as
    // 1.234568E+07 and comes back 2 too high, where about 6 is allowed.
    EXPECT_NEAR(back, v, std::fabs(v) * 5E-7f) << v;
    // The second text must match even where the float itself changed: 12345680 prints just as
    // 12345678 did.
    EXPECT_EQ(FileNumber(back), FileNumber(v));
  }
}

}  // namespace
}  // namespace felk
