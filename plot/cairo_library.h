// cairo, loaded when the first plot is drawn: a program that draws nothing (felktool compute,
// export, show) never maps libcairo.so.2 and the eighteen libraries it pulls in, which would
// cost about 1.35 ms at every start. cairo's headers give the types; the functions come from
// the loaded library through a table of pointers.
#pragma once

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "platform/status.h"

namespace felk::plot {

// The cairo functions the plots use, each named without its "cairo_" prefix.
// clang-format off
#define FELK_CAIRO_FUNCTIONS(X)                                                                    \
  X(arc) X(clip) X(close_path) X(create) X(destroy) X(fill) X(fill_preserve) X(get_source)         \
  X(get_user_data) X(image_surface_create) X(line_to) X(move_to) X(new_sub_path)                   \
  X(pattern_get_rgba) X(pdf_surface_create_for_stream) X(rectangle) X(restore) X(rotate)           \
  X(save) X(scale) X(select_font_face) X(set_dash) X(set_font_size) X(set_line_width)              \
  X(set_source_rgba) X(set_user_data) X(show_text) X(status_to_string) X(stroke)                   \
  X(stroke_preserve) X(surface_destroy) X(surface_finish) X(surface_status)                        \
  X(surface_write_to_png_stream) X(svg_surface_create_for_stream) X(text_extents) X(translate)
// clang-format on

struct CairoLibrary {
#define FELK_CAIRO_POINTER(name) decltype(&::cairo_##name) name = nullptr;
  FELK_CAIRO_FUNCTIONS(FELK_CAIRO_POINTER)
#undef FELK_CAIRO_POINTER
};

constexpr const char* kCairoLibraryFile = "libcairo.so.2";

// Opens the shared library `file` and fills `functions` from it; an error naming the file and
// the loader's reason where the library or one of the functions cannot be loaded.
Status LoadCairoLibrary(const char* file, CairoLibrary& functions);

// Loads kCairoLibraryFile at the first call, once per process and from any thread; every later
// call gives the first one's outcome.
Status LoadCairo();

// The loaded functions, for code that has seen LoadCairo() succeed.
const CairoLibrary& Cairo();

}  // namespace felk::plot
