/*
 * Checks the title file code against one study written out twice by hand: as file text in
 * kGoldenTitle and as a struct in GoldenStudy. Formatting the struct must give the text and
 * parsing the text must give the struct, so an error shared by both directions cannot hide in a
 * round trip. Most other cases alter one of the two and check what is accepted, refused or left
 * untouched. Several tests create and remove files in the current directory.
 */
#include "study_files/title_file.h"
#include "testing/file_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace felk {
namespace {

// A title file as the data-entry program writes it: two infusion groups of 3 and 2 subjects.
const char kGoldenTitle[] =
    "\"Drug or File Name\",\"Aspirin \"\r\n"
    "\"Experimental Subject\",\"Rabbit \"\r\n"
    "\"Research Unit\",\"\"\r\n"
    "\"Date\",\"12/03/1988 \"\r\n"
    "\"Experimenter\",\"J. Smith \"\r\n"
    "\"Operater\",\"\"\r\n"
    "\"Sensitivity\",\".05 \"\r\n"
    "\"Concentration Unit\",\"ug/ml \"\r\n"
    "\"Precision(CV%)\",\"5 \"\r\n"
    "\"Unit of Time\",\"h \"\r\n"
    "\"Unit of Dose\",\"mg/kg \"\r\n"
    "1,\" i.v. Infusion\",2\r\n"
    "3,100,.5\r\n"
    "2,200,1.5\r\n";

// Has to stay in step with kGoldenTitle. SubjectTotal is set by hand to 3 + 2 = 5, because
// formatting ignores it while parsing derives it, and ExpectSameTitle compares it.
StudyTitle GoldenStudy() {
  StudyTitle title = BlankStudyTitle();
  const char* values[] = {"Aspirin ", "Rabbit ", "",   "12/03/1988 ", "J. Smith ", "",
                          ".05 ",     "ug/ml ",  "5 ", "h ",          "mg/kg "};
  for (int i = 0; i < kTitleItemCount; ++i) title.TitleItems[i].value = values[i];
  title.RouteCode = 1;
  title.RouteName = RouteNameOf(1);
  title.GroupCount = 2;
  title.GroupTable[0] = {3, 100.0f, 0.5f};
  title.GroupTable[1] = {2, 200.0f, 1.5f};
  title.SubjectTotal = 5;
  return title;
}

// Compares all kMaxGroups slots, not just the first GroupCount, so a parser that left something in
// an unused group would be caught. The streamed index tells which item or group differs.
void ExpectSameTitle(const StudyTitle& a, const StudyTitle& b) {
  for (int i = 0; i < kTitleItemCount; ++i) {
    EXPECT_EQ(a.TitleItems[i].label, b.TitleItems[i].label) << i;
    EXPECT_EQ(a.TitleItems[i].value, b.TitleItems[i].value) << i;
  }
  EXPECT_EQ(a.RouteCode, b.RouteCode);
  EXPECT_EQ(a.RouteName, b.RouteName);
  EXPECT_EQ(a.GroupCount, b.GroupCount);
  for (int g = 0; g < kMaxGroups; ++g) {
    EXPECT_EQ(a.GroupTable[g].SubjectCount, b.GroupTable[g].SubjectCount) << g;
    EXPECT_EQ(a.GroupTable[g].Dose, b.GroupTable[g].Dose) << g;
    EXPECT_EQ(a.GroupTable[g].InfusionTime, b.GroupTable[g].InfusionTime) << g;
  }
  EXPECT_EQ(a.SubjectTotal, b.SubjectTotal);
}

// Binary mode keeps CR LF as given; text mode on some platforms would turn the LF into a second CR
// LF pair.
void WriteText(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// These spellings end up in the files, so "Operater" and the blanks around the route names are
// pinned as they are.
TEST(TitleFileTest, LabelsAndRouteNames) {
  EXPECT_STREQ(kTitleLabels[0], "Drug or File Name");
  EXPECT_STREQ(kTitleLabels[5], "Operater");
  EXPECT_STREQ(kTitleLabels[8], "Precision(CV%)");
  EXPECT_STREQ(kTitleLabels[10], "Unit of Dose");
  EXPECT_STREQ(RouteNameOf(0), " i.v. Injection ");
  EXPECT_STREQ(RouteNameOf(1), " i.v. Infusion");
  EXPECT_STREQ(RouteNameOf(2), " Extravenous ");
}

// Covers number spelling too: 0.5f must come out as ".5" and 100.0f as "100".
TEST(TitleFileTest, FormatIsByteExact) { EXPECT_EQ(FormatTitleFile(GoldenStudy()), kGoldenTitle); }

TEST(TitleFileTest, ParsesAFileWrittenByHand) {
  StudyTitle title;
  ASSERT_TRUE(ParseTitleFile(kGoldenTitle, "ASPIRIN.TIT", title));
  ExpectSameTitle(title, GoldenStudy());
  // Two groups plus five subjects: each group counts as one record besides those of its subjects.
  EXPECT_EQ(title.RecordCount(), 7);
}

TEST(TitleFileTest, LabelsAndRouteNameComeFromTheFile) {
  std::string text = kGoldenTitle;
  // 13 and 14 are the lengths of the replaced texts; the quotes around them stay, so the items
  // remain well formed.
  text.replace(text.find("Research Unit"), 13, "Laboratory");
  text.replace(text.find(" i.v. Infusion"), 14, "Infusion");
  StudyTitle title;
  ASSERT_TRUE(ParseTitleFile(text, "X.TIT", title));
  EXPECT_EQ(title.TitleItems[2].label, "Laboratory");
  EXPECT_EQ(title.RouteName, "Infusion");
}

TEST(TitleFileTest, OneGroupWithoutSubjects) {
  StudyTitle title = BlankStudyTitle();
  title.TitleItems[0].value = std::string(36, 'A');  // full length, no ending blank
  title.RouteCode = 0;
  title.GroupCount = 1;
  title.GroupTable[0] = {0, 2.5f, 7.0f};  // an infusion time left over from another route
  const std::string text = FormatTitleFile(title);
  EXPECT_NE(text.find("\"Drug or File Name\",\"" + std::string(36, 'A') + "\"\r\n"),
            std::string::npos);
  // Route 0 turns the leftover 7 into the final 0 of the group line, which is why the parsed
  // infusion time is 0 below.
  EXPECT_NE(text.find("0,\" i.v. Injection \",1\r\n0,2.5,0\r\n"), std::string::npos);
  StudyTitle back;
  ASSERT_TRUE(ParseTitleFile(text, "A.TIT", back));
  EXPECT_EQ(back.SubjectTotal, 0);
  // With no subjects the one group still counts, so 1 + 0 = 1.
  EXPECT_EQ(back.RecordCount(), 1);
  EXPECT_EQ(back.GroupTable[0].InfusionTime, 0.0f);
  EXPECT_EQ(back.TitleItems[0].value, std::string(36, 'A'));
}

TEST(TitleFileTest, ReadingIsLenientAboutSpacingAndLineEnds) {
  std::string text = kGoldenTitle;
  // Each pass removes one CR, so the search runs dry and the loop ends with bare LF line ends.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  // The same three values in another spelling: blanks around the commas, 1E2 for 100 and 0.5 for
  // .5, so the result must still equal GoldenStudy.
  text.replace(text.find("3,100,.5"), 8, " 3 , 1E2 , 0.5");
  StudyTitle title;
  ASSERT_TRUE(ParseTitleFile(text, "X.TIT", title));
  ExpectSameTitle(title, GoldenStudy());
}

TEST(TitleFileTest, WriteThenReadThroughTheFile) {
  std::remove("RT.TIT");
  ASSERT_TRUE(WriteTitle("RT.TIT", GoldenStudy()));
  EXPECT_EQ(ReadFileBytes("RT.TIT"), kGoldenTitle);
  StudyTitle title;
  // The file was created as "RT.TIT", so this read succeeds only if the name lookup ignores case.
  ASSERT_TRUE(ReadTitle("rt.tit", title));  // matched ignoring case
  ExpectSameTitle(title, GoldenStudy());
  std::remove("RT.TIT");
}

// Each case spoils one field of an otherwise valid title, so a refusal can come only from that
// field. The eleven groups exceed the ten slots of GroupTable and must be refused before the table
// is indexed that far.
TEST(TitleFileTest, WriteRefusesWhatTheFileCannotCarry) {
  std::remove("BADW.TIT");
  WriteText("BADW.TIT", kGoldenTitle);
  struct Case {
    const char* why;
    void (*spoil)(StudyTitle&);
  } cases[] = {
      {"quote in a value", [](StudyTitle& t) { t.TitleItems[3].value = "a\"b"; }},
      {"comma in a value", [](StudyTitle& t) { t.TitleItems[4].value = "a,b"; }},
      {"line end in a value", [](StudyTitle& t) { t.TitleItems[4].value = "a\r\nb"; }},
      {"no groups", [](StudyTitle& t) { t.GroupCount = 0; }},
      {"eleven groups", [](StudyTitle& t) { t.GroupCount = 11; }},
      {"route 3", [](StudyTitle& t) { t.RouteCode = 3; }},
      {"negative subjects", [](StudyTitle& t) { t.GroupTable[1].SubjectCount = -1; }},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one spoiled field from carrying over into the next.
    StudyTitle title = GoldenStudy();
    c.spoil(title);
    Status status = WriteTitle("BADW.TIT", title);
    EXPECT_FALSE(status) << c.why;
    EXPECT_NE(status.message.find("BADW.TIT"), std::string::npos) << c.why;
    EXPECT_EQ(ReadFileBytes("BADW.TIT"), kGoldenTitle) << c.why;  // the old file stays
  }
  std::remove("BADW.TIT");
}

// Changes the first occurrence only. `from` must occur in the text: otherwise find gives npos and
// replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Covers text that ends too soon, counts on the wrong side of their limits and items that do not
// parse. The subject count of 20000 is above the limit for two groups, (32767 - 2 * 10) / 2 =
// 16373. With the last group missing, the first group has already been read when parsing fails, so
// that case shows that partial results are not handed out.
TEST(TitleFileTest, DamagedFilesAreReported) {
  const std::string golden = kGoldenTitle;
  // The explicit length is needed because the bytes contain a NUL, at which a plain C string would
  // end.
  const std::string random_bytes("\x8f\x00\x13\"\xff\r\n,,\x01\x02\"", 12);
  struct Case {
    const char* why;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"cut after the title items", golden.substr(0, golden.find("1,\" i.v."))},
      {"cut inside a quoted value", golden.substr(0, golden.find("Rabbit"))},
      {"last group missing", golden.substr(0, golden.find("2,200"))},
      {"GroupCount 0", Replaced(golden, "Infusion\",2", "Infusion\",0")},
      {"GroupCount 11", Replaced(golden, "Infusion\",2", "Infusion\",11")},
      {"GroupCount -1", Replaced(golden, "Infusion\",2", "Infusion\",-1")},
      {"GroupCount text", Replaced(golden, "Infusion\",2", "Infusion\",two")},
      {"GroupCount not whole", Replaced(golden, "Infusion\",2", "Infusion\",1.5")},
      {"RouteCode 3", Replaced(golden, "1,\" i.v.", "3,\" i.v.")},
      {"SubjectCount negative", Replaced(golden, "3,100,.5", "-1,100,.5")},
      {"SubjectCount too large", Replaced(golden, "3,100,.5", "20000,100,.5")},
      {"Dose text", Replaced(golden, "3,100,.5", "3,lots,.5")},
      {"Dose missing", Replaced(golden, "3,100,.5", "3,,.5")},
      {"Dose beyond a single", Replaced(golden, "3,100,.5", "3,1E99,.5")},
      {"junk after a quoted value", Replaced(golden, "\"Rabbit \"", "\"Rabbit \"x")},
      {"random bytes", random_bytes},
  };
  for (const Case& c : cases) {
    StudyTitle title = GoldenStudy();
    // Differs from the 2 in the golden text, so a parser that wrote into `title` before failing
    // would show up in the last check.
    title.GroupCount = 4;  // must stay untouched by a failed read
    Status status = ParseTitleFile(c.text, "ASPIRIN.TIT", title);
    EXPECT_FALSE(status) << c.why;
    EXPECT_EQ(status.message, "Title file ASPIRIN.TIT is damaged") << c.why;
    EXPECT_EQ(title.GroupCount, 4) << c.why;
  }
}

// The title itself is valid, so it passes CheckTitleStorable and the error has to come from
// replacing the file in a folder that does not exist.
TEST(TitleFileTest, FailedWriteIsReported) {
  Status status = WriteTitle("no_such_folder/X.TIT", GoldenStudy());
  EXPECT_FALSE(status);
  EXPECT_NE(status.message.find("X.TIT"), std::string::npos);
}

// The error comes from loading the file, before parsing starts, and ReadTitle hands it on
// unchanged.
TEST(TitleFileTest, MissingFileIsNamed) {
  std::remove("NOSUCH.TIT");
  StudyTitle title;
  Status status = ReadTitle("NOSUCH.TIT", title);
  EXPECT_FALSE(status);
  EXPECT_NE(status.message.find("NOSUCH.TIT"), std::string::npos);
}

}  // namespace
}  // namespace felk
