#include "platform/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/output_file.h"

namespace felk {
namespace {

constexpr int kPngHeight = 2 * kGraphicsHeight;

// libpng reports errors by longjmp: nothing with a destructor lives in this function.
bool WritePngRows(FILE* file, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kGraphicsWidth, kPngHeight, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Status WritePlotPng(const std::string& path, const Bitmap& bitmap) {
  // Drawn into memory, then written as an output file (whole or not at all, never through a
  // link); the name is taken only while no file has it.
  char* bytes = nullptr;
  std::size_t size = 0;
  FILE* file = ::open_memstream(&bytes, &size);
  if (file == nullptr) return Status::Error("cannot write " + path + ": " + std::strerror(errno));
  constexpr int kRowBytes = kGraphicsWidth / 8;
  std::vector<png_byte> packed(static_cast<std::size_t>(kGraphicsHeight) * kRowBytes, 0);
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x)
      if (bitmap[y][x]) packed[y * kRowBytes + x / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
  std::vector<png_bytep> rows(kPngHeight);
  for (int y = 0; y < kPngHeight; ++y) rows[y] = &packed[(y / 2) * kRowBytes];
  bool ok = WritePngRows(file, rows.data());
  ok = (std::fclose(file) == 0) && ok;
  Status s = ok ? WriteOutputFile(path, std::string_view(bytes, size), ExistingOutput::kKeep)
                : Status::Error("cannot write " + path + ": the picture could not be encoded");
  std::free(bytes);
  return s;
}

std::string SavePlot(const std::string& dir, const std::string& program, const Bitmap& bitmap,
                     Status* status) {
  // A link in place of the folder could lead anywhere: the plots go where FELK_PLOT_DIR says.
  struct stat st;
  if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (status) {
      *status = Status::Error("cannot save the plot in " + dir +
                              ": it is a link (FELK_PLOT_DIR names another folder)");
    }
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (int n = 1; n <= 999; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%03d.png", program.c_str(), n);
    std::string path = dir + "/" + name;
    if (::lstat(path.c_str(), &st) == 0) continue;
    Status s = WritePlotPng(path, bitmap);
    if (status) *status = s;
    return s ? path : std::string();
  }
  if (status) *status = Status::Error("no free plot file name in " + dir);
  return {};
}

}  // namespace felk
