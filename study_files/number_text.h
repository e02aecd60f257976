// Numbers as the package prints them, on the screen, the printer and in the text study files.
// No program formats numbers by hand.
#pragma once

#include <string>

namespace felk {

// Free format: sign or blank, at most seven significant digits, no zero before the point,
// exponent "E+dd" only where needed, one blank after. 0.5 -> " .5 ", -3 -> "-3 ".
// Plain notation is used for 1E-03 <= |value| < 1E+07 when the digits fit in seven places:
// 1/3 -> " .3333333 ", .001 -> " .001 ", .0001 -> " 1E-04 ", 1/30 -> " 3.333334E-02 ".
std::string FreeNumber(float value);
// FreeNumber(value) appended to `out`, for text built of many numbers.
void AppendFreeNumber(std::string& out, float value);
// The same without the trailing blank (the number converted to text): " .5", "-3".
std::string NumberText(float value);
// The notation of the text study files: no blank at all. 0.5 -> ".5", 100 -> "100".
std::string FileNumber(float value);
// Number picture: "#" digit, "." point, "^^^^" exponent field "E+dd"; other characters of the
// picture (such as a leading blank) are copied. A negative number's "-" takes a "#"; the zero
// before the point is shown where there is room. Values are rounded half away from zero.
// A value that does not fit gives "%" and the full number. In the exponent form one "#"
// before the point holds the blank or "-": "#.###^^^^" gives " .123E+04" for 1234.5.
std::string PictureNumber(const std::string& picture, float value);
// String picture of `width` characters: the first `width` characters, padded with blanks.
std::string PictureString(int width, const std::string& text);
// Reads a number as the package's numeric reading does: leading blanks skipped, optional sign,
// digits with optional point, optional exponent; the text's value, or 0 when it does not
// start as a number. `ok` says whether the whole text (ignoring trailing blanks) was a number.
float ParseNumber(const std::string& text, bool* ok = nullptr);

}  // namespace felk
