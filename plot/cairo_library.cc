/*
 * Opens a shared library and resolves each function named in FELK_CAIRO_FUNCTIONS into a table of
 * pointers. LoadCairo does this once into a table the whole process shares, and Cairo() hands that
 * table out by reference. Until a load succeeds its pointers are null.
 */
#include "plot/cairo_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace felk::plot {
namespace {

CairoLibrary loaded;

std::string LoaderReason() {
  const char* reason = dlerror();
  return reason != nullptr ? reason : "no reason given";
}

}  // namespace

Status LoadCairoLibrary(const char* file, CairoLibrary& functions) {
  const std::string cannot = std::string("cannot load ") + file + ", which draws the plots: ";
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Status::Error(cannot + LoaderReason(), StatusKind::NotFound, file);
  CairoLibrary found;
// Pointers gather in `found`, so a failure halfway leaves `functions` untouched. The reason is
// copied before dlclose, which can itself change what dlerror reports.
#define FELK_CAIRO_RESOLVE(name)                                                      \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, "cairo_" #name)); \
  if (found.name == nullptr) {                                                        \
    const std::string reason = LoaderReason();                                        \
    dlclose(handle);                                                                  \
    return Status::Error(cannot + reason, StatusKind::NotFound, file);                \
  }
  FELK_CAIRO_FUNCTIONS(FELK_CAIRO_RESOLVE)
#undef FELK_CAIRO_RESOLVE
  // The library stays loaded for the life of the process, as its functions are kept.
  functions = found;
  return Status::Ok();
}

Status LoadCairo() {
  static std::once_flag once;
  static Status outcome;
  std::call_once(once, [] { outcome = LoadCairoLibrary(kCairoLibraryFile, loaded); });
  return outcome;
}

const CairoLibrary& Cairo() { return loaded; }

}  // namespace felk::plot
