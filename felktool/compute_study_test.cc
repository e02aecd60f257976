// felktool compute writes the same records as the screen programs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "auto/auto_computation.h"
#include "engine/model_catalog.h"
#include "batch/batch_computation.h"
#include "platform/files.h"
#include "testing/scratch_dir.h"
#include "testing/test_console.h"
#include "felktool/compute_study.h"
#include "felktool/tool_main.h"
#include "testing/file_bytes.h"

namespace felk::tool {
namespace {

namespace fs = std::filesystem;

// Two oral groups of 3 and 2 subjects on one-compartment curves, optionally scattered by a fixed
// pattern of relative errors of up to 8 %.
std::string OralCsv(bool scattered = false) {
  // Eleven factors meet ten sampling times, so the pattern starts elsewhere for each subject: at
  // index 0 for a, 10 for b, 9 for c, 8 for d and 7 for e.
  const float scatter[] = {0.04f, -0.06f, 0.08f, -0.03f, 0.05f, -0.07f, 0.02f, 0.06f, -0.05f,
                           0.03f, -0.08f};
  int k = 0;
  std::string csv = "ID,GROUP,TIME,CONC,DOSE\n";
  const float times[] = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6, 8, 12};
  const struct {
    const char* id;
    int group;
    float scale, ka;
  } subjects[] = {{"a", 1, 1, 1.8f}, {"b", 1, 1.2f, 2.2f}, {"c", 1, .9f, 1.5f},
                  {"d", 2, 2, 2.0f}, {"e", 2, 2.4f, 1.6f}};
  for (const auto& s : subjects) {
    for (float t : times) {
      // Each curve falls off at the same rate of 0.25, while height and absorption rate differ.
      // Subject a at time 1 gives 10 x (e^-0.25 - e^-1.8) = 10 x (0.7788 - 0.1653) = 6.135.
      float c = 10 * s.scale * (std::exp(-0.25f * t) - std::exp(-s.ka * t));
      if (scattered) c *= 1 + scatter[k++ % std::size(scatter)];
      csv += std::string(s.id) + "," + std::to_string(s.group) + "," + std::to_string(t) + "," +
             std::to_string(c) + "," + (s.group == 1 ? "100" : "200") + "\n";
    }
  }
  return csv;
}

// Computes one study twice, by the tool and by scripted keys in the two screen programs, and
// compares the results files byte for byte. The exports then read the file the screen programs
// left.
TEST(ComputeStudyTest, SameRecordsAsTheScreenPrograms) {
  const ScratchDir dir;
  std::ofstream("oral.csv") << OralCsv();
  std::ostringstream out, err;
  ASSERT_EQ(RunTool({"import", "oral.csv", "--name", "ORAL", "--route", "oral"}, out, err), 0)
      << err.str();
  // Two choices for two groups: group 1 gets model 7 with weight 3, group 2 gets model 9 with
  // weight 2. The batch script below types the same numbers.
  ASSERT_EQ(RunTool({"compute", "ORAL", "--auto", "--batch", "7/3,9/2"}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("record 1: mean-data fit of group 1, model "), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("subject moments of group 2 subject 2"), std::string::npos);
  const std::string by_tool = ReadFileBytes("ORAL.OUT");

  // The bytes are already in `by_tool`. Moving the file away frees its name, so the comparison
  // below reads what the screen programs wrote.
  fs::rename("ORAL.OUT", "tool.OUT");
  ScriptRun automatic = RunScripted(RunAutoComputation, "felkauto", "ORAL\ry");
  ASSERT_EQ(automatic.status, 0) << automatic.LastSnapshot();
  ScriptRun batch = RunScripted(RunBatchComputation, "felkbat", "ORAL\ry7\ry3y9\ry2y");
  ASSERT_EQ(batch.status, 0) << batch.LastSnapshot();
  // The programs spell the file "ORAL.out"; names match ignoring case.
  EXPECT_EQ(ReadFileBytes(ResolveNoCase("ORAL.OUT")), by_tool);
  EXPECT_EQ(by_tool.size(), 24u * 94u);

  // The export decodes every record, with the derived values and the second analysis.
  out.str("");
  ASSERT_EQ(RunTool({"export", "ORAL", "--format", "csv"}, out, err), 0) << err.str();
  std::istringstream csv(out.str());
  std::string header, line;
  std::getline(csv, header);
  EXPECT_EQ(header.rfind("record,region,group,subject,usubjid,data_no,algorithm,weight,model,", 0), 0u);
  int rows = 0;
  while (std::getline(csv, line)) ++rows;
  EXPECT_EQ(rows, 24);
  EXPECT_NE(out.str().find(",moment record,"), std::string::npos);
  out.str("");
  ASSERT_EQ(RunTool({"export", "ORAL", "--format", "json", "--output", "oral.json"}, out, err), 0);
  const std::string json = ReadFileBytes("oral.json");
  EXPECT_NE(json.find("\"route_name\": \"Extravenous\""), std::string::npos);
  // This matches a prefix, so 0.2499 passes as well as 0.25, the rate used in `OralCsv`.
  EXPECT_NE(json.find("\"nca_lambda_z\": 0.2"), std::string::npos) << json.substr(0, 3000);
  EXPECT_NE(json.find("\"p1_cv_pct\": "), std::string::npos);
}

// A two-compartment model fitted to one-compartment data has parameters the data cannot fix:
// the export says why, record by record; a fit of the right model has no warnings.
TEST(ComputeStudyTest, ExportWarnsOfAModelNineFitOfOneCompartmentData) {
  const ScratchDir dir;
  std::ofstream("oral.csv") << OralCsv(true);
  std::ostringstream out, err;
  ASSERT_EQ(RunTool({"import", "oral.csv", "--name", "ORAL", "--route", "oral"}, out, err), 0)
      << err.str();
  // Group 1 with its three subjects takes model 9, group 2 with its two takes model 7; the counts
  // expected at the end, 3 and 2, follow from this.
  ASSERT_EQ(RunTool({"compute", "ORAL", "--batch", "9/1,7/1"}, out, err), 0) << err.str();
  out.str("");
  ASSERT_EQ(RunTool({"export", "ORAL", "--format", "json"}, out, err), 0) << err.str();
  const std::string json = out.str();
  int model9 = 0, warned9 = 0, model7 = 0, warned7 = 0;
  for (std::size_t at = json.find("\"model\": "); at != std::string::npos;
       at = json.find("\"model\": ", at + 1)) {
    // The slice ends at the first closing brace after the warnings, which closes the units object
    // the export writes next, so the following record's warnings stay out.
    const std::size_t end = json.find('}', json.find("\"warnings\": ", at));
    const std::string warnings = json.substr(json.find("\"warnings\": ", at), end - at);
    const bool warned = warnings.rfind("\"warnings\": []", 0) != 0;
    // Ten characters cover the key, the colon, the blank and one digit. A record whose model is
    // null matches neither branch.
    if (json.compare(at, 10, "\"model\": 9") == 0) {
      ++model9;
      warned9 += warned;
      EXPECT_TRUE(warnings.find("within 1 %") != std::string::npos ||
                  warnings.find("above") != std::string::npos)
          << warnings;
    } else if (json.compare(at, 10, "\"model\": 7") == 0) {
      ++model7;
      warned7 += warned;
    }
  }
  EXPECT_EQ(model9, 3);
  EXPECT_EQ(warned9, 3);
  EXPECT_EQ(model7, 2);
  EXPECT_EQ(warned7, 0);
  // The CSV carries the same array in one quoted field; the moment records have no warning.
  out.str("");
  ASSERT_EQ(RunTool({"export", "ORAL", "--format", "csv"}, out, err), 0) << err.str();
  std::istringstream csv(out.str());
  std::string header;
  std::getline(csv, header);
  EXPECT_NE(header.find(",warnings,"), std::string::npos) << header;
  // A non-empty array contains quotes, so the CSV writer wraps it and doubles them; the empty
  // array below needs none and stays bare.
  EXPECT_NE(out.str().find(",\"[\"\""), std::string::npos);
  EXPECT_NE(out.str().find(",[],"), std::string::npos);
}

// A sparse tail: between 12 and 24 h the spline through the concentrations dives below zero.
// The moments take that interval's area from the log-trapezoid, and the export and the report
// say so beside the moment records.
TEST(ComputeStudyTest, MomentsOfASparseTailWarnOfTheSplineBelowZero) {
  const ScratchDir dir;
  const float times[] = {0, 0.25f, 0.5f, 1, 2, 3.5f, 5, 7, 9, 12, 24};
  const float conc[] = {0,      3.741f, 5.505f, 7.223f, 6.363f, 5.692f,
                        4.425f, 2.792f, 2.559f, 1.706f, 0.291f};
  std::string csv = "ID,GROUP,TIME,CONC,DOSE\n";
  for (int i = 0; i < 11; ++i)
    csv += "a,1," + std::to_string(times[i]) + "," + std::to_string(conc[i]) + ",100\n";
  std::ofstream("dive.csv") << csv;
  std::ostringstream out, err;
  ASSERT_EQ(RunTool({"import", "dive.csv", "--name", "DIVE", "--route", "oral"}, out, err), 0)
      << err.str();
  ASSERT_EQ(RunTool({"compute", "DIVE", "--batch", "7/1"}, out, err), 0) << err.str();
  out.str("");
  ASSERT_EQ(RunTool({"export", "DIVE", "--format", "json"}, out, err), 0) << err.str();
  const std::string json = out.str();
  const std::string warning =
      "the spline went below zero between 12 and 24 h; that interval's area is log-trapezoidal";
  const std::size_t moments = json.find("\"region\": \"subject moments\"");
  ASSERT_NE(moments, std::string::npos);
  EXPECT_NE(json.find("\"warnings\": [\"" + warning + "\"]", moments), std::string::npos);
  // The moment AUC agrees with the NCA's AUC(0-inf) of the same points (the spline alone gave
  // 26 % less).
  const auto value = [&](const std::string& key) {
    return std::stod(json.substr(json.find("\"" + key + "\": ", moments) + key.size() + 4));
  };
  EXPECT_NEAR(value("moment_auc"), value("nca_auc_inf_obs"), 0.03 * value("nca_auc_inf_obs"));
  ASSERT_EQ(RunTool({"report", "DIVE"}, out, err), 0) << err.str();
  EXPECT_NE(ReadFileBytes("DIVE.html").find("the spline went below zero between 12 and 24 h"),
            std::string::npos);
}

TEST(ComputeStudyTest, BatchChoices) {
  std::vector<BatchChoice> c;
  EXPECT_TRUE(ParseBatchChoices("2/3,10/1", c));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].ModelNo, 2);
  EXPECT_EQ(c[0].WeightCode, 2);
  EXPECT_EQ(c[1].ModelNo, 10);
  // The texts fail for a missing part, a weight above 3, a model outside 1 to 12, a trailing
  // comma, or a part that is not a whole number.
  for (const char* bad : {"", "2", "2/4", "13/1", "0/1", "2/3,", "x/1", "2.5/1"}) {
    EXPECT_FALSE(ParseBatchChoices(bad, c)) << bad;
  }
}

// felktool refuses exactly the models the catalog does not give the route.
TEST(ComputeStudyTest, RouteRefusalsFollowTheCatalog) {
  for (int route : {kIntravenous, kInfusion, kExtravascular}) {
    for (int model = 0; model <= 13; ++model) {
      EXPECT_EQ(ModelRouteMismatch(model, route).empty(), FitsRoute(model, route))
          << "model " << model << " route " << route;
    }
  }
  EXPECT_EQ(ModelRouteMismatch(4, kIntravenous),
            "model 4 does not fit i.v. injection data: the study's route takes models 1-3 and 10");
  EXPECT_EQ(ModelRouteMismatch(1, kInfusion),
            "model 1 does not fit i.v. infusion data: the study's route takes models 4-5 and 11");
  EXPECT_EQ(ModelRouteMismatch(10, kExtravascular),
            "model 10 does not fit extravascular data: the study's route takes models 6-9 and 12");
  EXPECT_EQ(ModelRouteMismatch(1, 3), "the study's route is unknown");
}

}  // namespace
}  // namespace felk::tool
