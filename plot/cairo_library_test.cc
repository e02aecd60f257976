#include "plot/cairo_library.h"

#include <gtest/gtest.h>

#include <string>

namespace felk::plot {
namespace {

TEST(CairoLibraryTest, LoadsEveryFunction) {
  CairoLibrary functions;
  ASSERT_TRUE(LoadCairoLibrary(kCairoLibraryFile, functions));
#define FELK_EXPECT_LOADED(name) EXPECT_NE(functions.name, nullptr) << #name;
  FELK_CAIRO_FUNCTIONS(FELK_EXPECT_LOADED)
#undef FELK_EXPECT_LOADED
  ASSERT_TRUE(LoadCairo());
  EXPECT_EQ(Cairo().create, functions.create);
}

// A library that is missing and one without cairo's functions: the error names the file and
// gives the loader's own reason; the table is left as it was.
TEST(CairoLibraryTest, NamesTheFileAndTheLoadersReason) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {{"libfelk-no-such-cairo.so.2", "cannot open shared object file"},
               {"libm.so.6", "undefined symbol: cairo_"}};
  for (const auto& c : cases) {
    CairoLibrary functions;
    const Status s = LoadCairoLibrary(c.file, functions);
    ASSERT_FALSE(s) << c.file;
    const std::string head = std::string("cannot load ") + c.file + ", which draws the plots: ";
    EXPECT_EQ(s.message.substr(0, head.size()), head);
    EXPECT_NE(s.message.find(c.reason, head.size()), std::string::npos) << s.message;
    EXPECT_EQ(s.path, c.file);
    EXPECT_EQ(functions.create, nullptr) << c.file;
  }
}

}  // namespace
}  // namespace felk::plot
