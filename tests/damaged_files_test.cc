// Damaged study files given to every program that reads them: each program must name the
// damaged file on its screen and carry on (ask again, go back to its menu or to the
// launcher), without a crash, a sanitizer report or a NaN written into a results file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/prepared_study.h"

namespace felk::e2e {
namespace {

// The typical study (two i.v. groups of two subjects, computed) under the base name BAD.
void WriteStudy(const std::string& dir) {
  const std::string from = Prepared(Flow::kTypical).dir;
  WriteBytes(dir + "/BAD.TIT", ReadFileBytes(from + "/THEOPHYL.tit"));
  WriteBytes(dir + "/BAD.INP", ReadFileBytes(from + "/THEOPHYL.inp"));
  WriteBytes(dir + "/BAD.OUT", ReadFileBytes(from + "/THEOPHYL.out"));
  WriteBytes(dir + "/SIMPLE", "0\r\n");
}

std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(rng());
  return bytes;
}

std::string PutInt16(std::string bytes, std::size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
  return bytes;
}

std::string ReplaceDesign(std::string title, const std::string& design) {
  return title.substr(0, title.find("0,\" i.v.")) + design;
}

struct Damage {
  const char* what;
  const char* file;  // the damaged file: "BAD.TIT", "BAD.INP" or "BAD.OUT"
  int record;        // the one damaged data record, or 0: the whole file
  std::string (*damage)(const std::string& good);
};

const Damage kDamages[] = {
    {"title file cut in the middle of its items", "BAD.TIT", 0,
     [](const std::string& t) { return t.substr(0, 100); }},
    {"empty title file", "BAD.TIT", 0, [](const std::string&) { return std::string(); }},
    {"title file with GroupCount 0", "BAD.TIT", 0,
     [](const std::string& t) { return ReplaceDesign(t, "0,\" i.v. Injection \",0\r\n"); }},
    {"title file with GroupCount 11", "BAD.TIT", 0,
     [](const std::string& t) {
       std::string design = "0,\" i.v. Injection \",11\r\n";
       for (int g = 0; g < 11; ++g) design += "1,100,0\r\n";
       return ReplaceDesign(t, design);
     }},
    {"title file with text for GroupCount", "BAD.TIT", 0,
     [](const std::string& t) {
       return ReplaceDesign(t, "0,\" i.v. Injection \",two\r\n2,100,0\r\n2,200,0\r\n");
     }},
    {"data file whose record 1 has PairCount 31", "BAD.INP", 1,
     [](const std::string& d) { return PutInt16(d, 16, 31); }},
    {"data file whose record 3 has PairCount -1", "BAD.INP", 3,
     [](const std::string& d) { return PutInt16(d, 2 * 300 + 16, -1); }},
    {"data file cut in the middle of record 3", "BAD.INP", 3,
     [](const std::string& d) { return d.substr(0, 2 * 300 + 150); }},
    {"data file of random bytes", "BAD.INP", 0,
     [](const std::string& d) { return RandomBytes(d.size(), 11); }},
    {"results file shorter than one record", "BAD.OUT", 0,
     [](const std::string& r) { return r.substr(0, 50); }},
    {"results file of random bytes", "BAD.OUT", 0,
     [](const std::string& r) { return RandomBytes(r.size(), 12); }},
};

struct Reader {
  const char* program;
  std::string keys;           // opens the study BAD and goes as far as the program allows
  int first_data, last_data;  // the data records these keys make it read (0, 0: none)
  bool reads_results;
};

// Spare blanks answer plots and pauses; at a menu prompt they only beep.
const std::string kBlanks(12, ' ');

const Reader kReaders[] = {
    {"felkin", "6y\rBAD\r" + kBlanks + "8y\r", 1, 6, false},  // screen listing
    {"felkin", "2y\rBAD\r\ry8y\r", 0, 0, false},              // modify the title
    {"felkauto", "BAD\ry", 1, 2, false},
    {"felkbat", "BAD\ry2\ry2y2\ry2y", 3, 6, false},
    {"felkspec", "BAD\ry3\ry40\ry2y 2\ry2y0.001\ry3y  ", 3, 3, false},
    {"felkout", "BAD\ry1y2y" + kBlanks + "3y" + kBlanks + "7y4y2y1\r40\r" + kBlanks + "5y", 1, 6,
     true},
};

TEST(DamagedFiles, EveryReaderNamesTheFileAndCarriesOn) {
  int run_no = 0;
  for (const Damage& damage : kDamages) {
    for (const Reader& reader : kReaders) {
      const bool results = std::string(damage.file) == "BAD.OUT";
      if (results && !reader.reads_results) continue;
      SCOPED_TRACE(std::string(reader.program) + " given a " + damage.what + ", keys \"" +
                   Printable(reader.keys) + "\"");
      const std::string dir = FreshDir("damaged_" + std::to_string(run_no++));
      WriteStudy(dir);
      const std::string path = dir + "/" + damage.file;
      const std::string bad = damage.damage(ReadFileBytes(path));
      WriteBytes(path, bad);

      const ProgramRun run = RunProgram(reader.program, dir, reader.keys);
      EXPECT_TRUE(run.exit_status == 0 || run.exit_status == 3) << run.Describe();
      EXPECT_TRUE(run.stderr_text.empty() || run.stderr_text == "felk: input ended\n")
          << run.Describe();
      const bool reads_it =
          std::string(damage.file) == "BAD.TIT" || results ||
          (reader.first_data > 0 && (damage.record == 0 || (damage.record >= reader.first_data &&
                                                            damage.record <= reader.last_data)));
      if (reads_it) {
        EXPECT_NE(Upper(ScreenLog(dir)).find(damage.file), std::string::npos)
            << "no message names " << damage.file << "; last screen:\n"
            << LastSnapshot(dir);
      }
      // Only the data-entry program writes title and data files, and it must not write a
      // damaged one back.
      if (!results) {
        EXPECT_EQ(ReadFileBytes(path), bad) << "the damaged file was changed";
      }
      const std::string out = ReadFileBytes(dir + "/BAD.OUT");
      for (int n = 1; n * 94 <= static_cast<int>(out.size()) && !results; ++n) {
        EXPECT_TRUE(AllFinite(ReadResult(dir + "/BAD.OUT", n))) << "record " << n;
      }
    }
  }
}

}  // namespace
}  // namespace felk::e2e
