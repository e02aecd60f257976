/*
 * Turns a plot bitmap into a 1-bit grey PNG file. SavePlot finds the first free numbered name and
 * hands it to WritePlotPng, which creates the file, packs the pixels into bits and has
 * WritePngRows pass them to libpng. Failures come back as a Status, and a file that was begun but
 * could not be completed is removed.
 */
#include "platform/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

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
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Status::Error("cannot write " + path + ": " + std::strerror(errno));
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    return Status::Error("cannot write " + path);
  }
  constexpr int kRowBytes = kGraphicsWidth / 8;
  std::vector<png_byte> packed(static_cast<std::size_t>(kGraphicsHeight) * kRowBytes, 0);
  // PNG wants the leftmost pixel in the top bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of its
  // row.
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x)
      if (bitmap[y][x]) packed[y * kRowBytes + x / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
  std::vector<png_bytep> rows(kPngHeight);
  // Rows are doubled by pointer, not by copy: output rows 6 and 7 both point at packed row 3.
  // `packed` must therefore stay alive and unmoved until the image is written.
  for (int y = 0; y < kPngHeight; ++y) rows[y] = &packed[(y / 2) * kRowBytes];
  bool ok = WritePngRows(file, rows.data());
  // The call stands left of && so that the file is flushed and closed even after libpng has
  // failed. Buffered data may reach the disk only here, so a full disk can first show up in these
  // two results.
  ok = (std::fflush(file) == 0) && ok;
  ok = (std::fclose(file) == 0) && ok;
  if (!ok) {
    ::unlink(path.c_str());
    return Status::Error("cannot write " + path);
  }
  return Status::Ok();
}

std::string SavePlot(const std::string& dir, const std::string& program, const Bitmap& bitmap,
                     Status* status) {
  std::error_code ec;
  // The error code is not looked at: if the directory cannot be made, opening the file in it fails
  // and gives the message.
  std::filesystem::create_directories(dir, ec);
  for (int n = 1; n <= 999; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%03d.png", program.c_str(), n);
    std::string path = dir + "/" + name;
    if (std::filesystem::exists(path, ec)) continue;
    // The first free name gets the only attempt; a failed write ends the search.
    Status s = WritePlotPng(path, bitmap);
    if (status) *status = s;
    return s ? path : std::string();
  }
  if (status) *status = Status::Error("no free plot file name in " + dir);
  return {};
}

}  // namespace felk
