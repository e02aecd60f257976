// Randomised robustness checks of everything that reads outside input: the title-file parser,
// the record decoders and readers, and the number reader. A fixed seed keeps failures
// repeatable; the iteration counts keep the run to a fraction of a second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "study_files/study_files.h"

namespace felk {
namespace {

// Every test seeds its own generator with a constant, makes damaged or random input, and checks
// what the parser, decoder or reader gives back. Title text starts from a valid file that Mutate
// damages, while records, data files and number text are built from raw random values. Refusing
// bad input counts as a correct result, so the assertions mostly bind what was accepted: counts in
// range and finite numbers. The tests share only constants and can run in any order.
constexpr int kIterations = 20000;

// The 2 ending the route line is the group count, matched by two group lines: 3 subjects at dose
// 100 and 2 at dose 200, so SubjectTotal is 5.
const char kValidTitle[] =
    "\"Drug or File Name\",\"THEO \"\r\n\"Experimental Subject\",\"rat \"\r\n"
    "\"Research Unit\",\"\"\r\n\"Date\",\"\"\r\n\"Experimenter\",\"\"\r\n\"Operater\",\"\"\r\n"
    "\"Sensitivity\",\"\"\r\n\"Concentration Unit\",\"ug/ml \"\r\n\"Precision(CV%)\",\"\"\r\n"
    "\"Unit of Time\",\"h \"\r\n\"Unit of Dose\",\"mg \"\r\n0,\" i.v. Injection \",2\r\n"
    "3,100,0\r\n2,200,0\r\n";

// Works on its own copy, so each call damages the original text afresh with one to four edits.
std::string Mutate(std::mt19937& rng, std::string text) {
  static const std::string kAlphabet = "0123456789.,-+E\" \r\nabcXYZ\x01\xff";
  // The loop stops once the text is empty, because size() - 1 would wrap round to a huge position.
  std::uniform_int_distribution<int> edits(1, 4);
  for (int e = edits(rng); e > 0 && !text.empty(); --e) {
    std::uniform_int_distribution<std::size_t> pos(0, text.size() - 1);
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    switch (rng() % 4) {
      case 0: text[pos(rng)] = kAlphabet[pick(rng)]; break;
      case 1: text.erase(pos(rng), 1); break;
      case 2: text.insert(pos(rng), 1, kAlphabet[pick(rng)]); break;
      // The new length is below the old one, so this always cuts the tail and may leave nothing.
      default: text.resize(pos(rng)); break;
    }
  }
  return text;
}

TEST(FuzzTest, TitleParserAcceptsOnlySoundDesigns) {
  std::mt19937 rng(20261222);
  StudyTitle title;
  ASSERT_TRUE(ParseTitleFile(kValidTitle, "FUZZ.TIT", title).ok);
  for (int i = 0; i < kIterations; ++i) {
    StudyTitle parsed;
    Status status = ParseTitleFile(Mutate(rng, kValidTitle), "FUZZ.TIT", parsed);
    if (!status.ok) {
      // A refusal must name the file, so the message tells the user which one is damaged.
      EXPECT_NE(status.message.find("FUZZ.TIT"), std::string::npos) << status.message;
      continue;
    }
    ASSERT_GE(parsed.GroupCount, 1);
    ASSERT_LE(parsed.GroupCount, kMaxGroups);
    int total = 0;
    for (int g = 0; g < parsed.GroupCount; ++g) {
      ASSERT_GE(parsed.GroupTable[g].SubjectCount, 0);
      ASSERT_TRUE(std::isfinite(parsed.GroupTable[g].Dose));
      total += parsed.GroupTable[g].SubjectCount;
    }
    ASSERT_EQ(parsed.SubjectTotal, total);
  }
}

TEST(FuzzTest, RecordDecodersNeverLeaveTheirBounds) {
  std::mt19937 rng(7);
  std::uint8_t ct[kCtRecordLength];
  std::uint8_t res[kResultsRecordLength];
  for (int i = 0; i < kIterations; ++i) {
    for (auto& b : ct) b = static_cast<std::uint8_t>(rng());
    for (auto& b : res) b = static_cast<std::uint8_t>(rng());
    CtRecord record;
    DecodeCtRecord(ct, record);
    for (int k = 0; k < kMaxPairs; ++k) {
      ASSERT_TRUE(std::isfinite(record.Times[k]) && std::isfinite(record.Concentrations[k]));
    }
    ResultsRecord result;
    DecodeResultsRecord(res, result);
    ASSERT_TRUE(std::isfinite(result.Wss) && std::isfinite(result.Aic));
    for (float v : result.Params) ASSERT_TRUE(std::isfinite(v));
  }
}

TEST(FuzzTest, ReadersReportDamagedFilesOfRandomBytes) {
  namespace fs = std::filesystem;
  fs::create_directories("fuzz_files");
  std::mt19937 rng(99);
  for (int round = 0; round < 50; ++round) {
    // Lengths run from 0 to 1999, so empty files and records cut off in the middle both occur.
    std::string bytes(static_cast<std::size_t>(rng() % 2000), '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    for (const char* name : {"fuzz_files/F.INP", "fuzz_files/F.OUT"}) {
      // The temporary stream closes at the end of this statement, so the bytes are on file before
      // Open reads them.
      std::ofstream(name, std::ios::binary) << bytes;
    }
    DataFile data;
    // Open must succeed even on an empty or damaged file; damage may only show up in Read.
    ASSERT_TRUE(data.Open("fuzz_files/F.INP").ok);
    ResultsFile results;
    ASSERT_TRUE(results.Open("fuzz_files/F.OUT").ok);
    for (int n = 1; n <= 8; ++n) {
      CtRecord record;
      if (data.Read(n, record).ok) {
        ASSERT_GE(record.PairCount, 0);
        ASSERT_LE(record.PairCount, kMaxPairs);
      }
      ResultsRecord result;
      if (results.Read(n, result).ok) {
        ASSERT_GE(result.ParamCount, 0);
        ASSERT_LE(result.ParamCount, 6);
      }
    }
  }
}

TEST(FuzzTest, NumberReaderTakesAnyText) {
  std::mt19937 rng(3);
  static const std::string kChars = "0123456789.+-EeDd ,x";
  for (int i = 0; i < kIterations; ++i) {
    // Length 0 to 15, so empty text is tried too.
    std::string text(static_cast<std::size_t>(rng() % 16), ' ');
    for (char& c : text) c = kChars[rng() % kChars.size()];
    bool ok = false;
    float v = ParseNumber(text, &ok);
    if (ok) {
      ASSERT_FALSE(std::isnan(v)) << text;
    }
  }
}

TEST(FuzzTest, FileNumbersReadBackWithinSevenDigits) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-20, 20);
  for (int i = 0; i < kIterations; ++i) {
    float v = mantissa(rng) * std::pow(10.0f, static_cast<float>(exponent(rng)));
    bool ok = false;
    float back = ParseNumber(FileNumber(v), &ok);
    ASSERT_TRUE(ok) << FileNumber(v);
    // The tolerance is relative: 2.5 may come back off by 2.5e-6, and zero must come back exactly.
    ASSERT_NEAR(back, v, std::fabs(v) * 1e-6f) << FileNumber(v);
  }
}

}  // namespace
}  // namespace felk
