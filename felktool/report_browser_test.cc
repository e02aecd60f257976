// Opens the report of an example study in headless Chromium: the page loads without errors,
// every plot is laid out with a size above zero, and a screenshot shows drawn pixels (axes,
// text and coloured data) inside each plot. Skipped, and says so, when no browser is found.
// The screenshot is kept in the build folder (test_artifacts/report_screenshot.png).
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devtools/example_study.h"
#include "felktool/actual_time_fixture.h"
#include "felktool/tool_main.h"
#include "testing/scratch_dir.h"

namespace felk::tool {
namespace {

namespace fs = std::filesystem;

constexpr int kWindowWidth = 1200;

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// FELK_CHROMIUM, else chromium or chromium-browser on PATH; "" when there is none.
std::string FindChromium() {
  if (const char* set = std::getenv("FELK_CHROMIUM"); set && *set) return set;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(dir) / name;
      if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return "";
}

// Runs Chromium headless on `url` with `extra` flags, without a shell; its standard output
// goes to `stdout_file`, its standard error to `stderr_file`. Returns the exit status.
int RunChromium(const std::string& chromium, const std::vector<std::string>& extra,
                const std::string& url, const fs::path& profile, const fs::path& stdout_file,
                const fs::path& stderr_file) {
  std::vector<std::string> args = {chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--hide-scrollbars",
                                   "--force-device-scale-factor=1",
                                   "--user-data-dir=" + profile.string()};
  if (geteuid() == 0) args.push_back("--no-sandbox");  // root cannot use the sandbox
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(url);
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* out = std::fopen(stdout_file.c_str(), "w");
    std::FILE* err = std::fopen(stderr_file.c_str(), "w");
    if (out) dup2(fileno(out), 1);
    if (err) dup2(fileno(err), 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Written into a copy of the page: records errors from the start and, once the page has
// loaded, the place and size of every plot.
constexpr const char* kProbe = R"(<script>
var probeErrors = [];
window.addEventListener('error', function (e) { probeErrors.push(String(e.message || e.type)); }, true);
window.addEventListener('load', function () {
  var lines = ['errors ' + probeErrors.length + ' ' + probeErrors.join(' | '),
               'height ' + document.documentElement.scrollHeight,
               'fetching ' + document.querySelectorAll('img,link,iframe,object,embed,script[src]').length];
  document.querySelectorAll('figure.plot > svg').forEach(function (s, i) {
    var r = s.getBoundingClientRect();
    lines.push('plot ' + [r.left + scrollX, r.top + scrollY, r.width, r.height].map(Math.round).join(' '));
    // The markers as drawn: small filled shapes, told apart by colour, outline and proportions.
    var styles = {};
    s.querySelectorAll('path').forEach(function (p) {
      var fill = getComputedStyle(p).fill, b = p.getBBox();
      if (!fill || fill === 'none' || fill === 'rgb(255, 255, 255)' || b.width > 12 || b.height > 12) return;
      styles[fill + ' ' + (p.getAttribute('d') || '').replace(/[^A-Za-z]/g, '') + ' ' +
             (b.width / b.height).toFixed(1)] = true;
    });
    // The largest number on the time axis (the centred labels under the plot).
    var xmax = -1;
    s.querySelectorAll('text[text-anchor="middle"]').forEach(function (t) {
      var v = parseFloat(t.textContent);
      if (!isNaN(v) && v > xmax) xmax = v;
    });
    lines.push('styles ' + Object.keys(styles).length + ' ' + xmax);
  });
  var pre = document.createElement('pre');
  pre.id = 'probe';
  pre.textContent = '\n' + lines.join('\n') + '\n';
  document.body.appendChild(pre);
});
</script>)";

struct Box {
  int x, y, w, h;
};

struct Probe {
  int errors = -1, height = 0, fetching = -1;
  std::string error_text;
  std::vector<Box> plots;
  std::vector<int> marker_styles;  // of each plot
  std::vector<double> time_axis_end;
};

Probe ReadProbe(const std::string& dom) {
  Probe p;
  const std::size_t at = dom.find("<pre id=\"probe\">");
  if (at == std::string::npos) return p;
  std::istringstream lines(dom.substr(at, dom.find("</pre>", at) - at));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "errors") {
      in >> p.errors;
      std::getline(in, p.error_text);
    } else if (key == "height") {
      in >> p.height;
    } else if (key == "fetching") {
      in >> p.fetching;
    } else if (key == "styles") {
      int styles = 0;
      double end = 0;
      in >> styles >> end;
      p.marker_styles.push_back(styles);
      p.time_axis_end.push_back(end);
    } else if (key == "plot") {
      Box b{};
      in >> b.x >> b.y >> b.w >> b.h;
      p.plots.push_back(b);
    }
  }
  return p;
}

// Pixels inside the box that are not white, and those among them that are coloured (the
// data), in the screenshot.
struct Ink {
  long dark = 0, coloured = 0;
};

Ink InkInside(cairo_surface_t* shot, const Box& b) {
  Ink ink;
  const int width = cairo_image_surface_get_width(shot),
            height = cairo_image_surface_get_height(shot);
  const int stride = cairo_image_surface_get_stride(shot);
  const unsigned char* data = cairo_image_surface_get_data(shot);
  for (int y = std::max(0, b.y); y < std::min(height, b.y + b.h); ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = std::max(0, b.x); x < std::min(width, b.x + b.w); ++x) {
      const int r = (row[x] >> 16) & 255, g = (row[x] >> 8) & 255, bl = row[x] & 255;
      if (r < 200 || g < 200 || bl < 200) ++ink.dark;
      if (std::max({r, g, bl}) - std::min({r, g, bl}) > 60) ++ink.coloured;
    }
  }
  return ink;
}


// Opens `page` (in the current folder) in the browser: no errors, nothing fetched, every plot
// laid out and drawn with axes, text and coloured data. The screenshot is kept as `shot`.
void ExpectDrawnInBrowser(const std::string& chromium, const std::string& page,
                          const std::string& shot, Probe& probe) {
  std::string probed = Text(page);
  probed.insert(probed.find("<head>") + 6, kProbe);
  std::ofstream("probed.html") << probed;

  const fs::path here = fs::current_path();
  const int dom_status = RunChromium(chromium,
                                     {"--window-size=" + std::to_string(kWindowWidth) + ",1000",
                                      "--virtual-time-budget=5000", "--dump-dom"},
                                     "file://" + (here / "probed.html").string(), here / "profile1",
                                     "dom.html", "dom.log");
  ASSERT_EQ(dom_status, 0) << Text("dom.log");
  probe = ReadProbe(Text("dom.html"));
  ASSERT_EQ(probe.errors, 0) << "the page reported errors:" << probe.error_text << "\n"
                             << Text("dom.log");
  EXPECT_EQ(probe.fetching, 0) << "the page refers to outside resources";
  EXPECT_EQ(Text("dom.log").find("Uncaught"), std::string::npos) << Text("dom.log");
  for (const Box& b : probe.plots) {
    EXPECT_GT(b.w, 100) << "plot at " << b.x << "," << b.y;
    EXPECT_GT(b.h, 60) << "plot at " << b.x << "," << b.y;
  }

  ASSERT_GT(probe.height, 0);
  const int shot_status = RunChromium(
      chromium,
      {"--window-size=" + std::to_string(kWindowWidth) + "," + std::to_string(probe.height),
       "--screenshot=" + (here / "shot.png").string()},
      "file://" + (here / page).string(), here / "profile2", "shot.out", "shot.log");
  ASSERT_EQ(shot_status, 0) << Text("shot.log");
  cairo_surface_t* image = cairo_image_surface_create_from_png("shot.png");
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << Text("shot.log");
  EXPECT_EQ(cairo_image_surface_get_width(image), kWindowWidth);
  for (const Box& b : probe.plots) {
    const Ink ink = InkInside(image, b);
    const double area = static_cast<double>(b.w) * b.h;
    EXPECT_GT(ink.dark, area * 0.01) << "plot at " << b.x << "," << b.y << " is nearly empty";
    EXPECT_GT(ink.coloured, 20) << "plot at " << b.x << "," << b.y << " shows no data";
  }
  cairo_surface_destroy(image);

  if (const char* artifacts = std::getenv("FELK_ARTIFACT_DIR")) {
    fs::create_directories(artifacts);
    fs::copy_file("shot.png", fs::path(artifacts) / shot, fs::copy_options::overwrite_existing);
  }
}

#define SKIP_WITHOUT_BROWSER(chromium)                                                          \
  if (chromium.empty())                                                                         \
  GTEST_SKIP() << "SKIPPED: no browser found (chromium is not on PATH and FELK_CHROMIUM is "    \
                  "not set); the report was not opened in a browser"

TEST(ReportInBrowserTest, LoadsWithoutErrorsAndEveryPlotIsDrawn) {
  const std::string chromium = FindChromium();
  SKIP_WITHOUT_BROWSER(chromium);
  ScratchDir dir("report_in_browser");
  const char* source = std::getenv("FELK_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path examples = fs::path(source) / "examples";
  ExampleStudy study;
  ASSERT_TRUE(ParseExampleStudy(Text(examples / "THEOPHYL.TIT.txt"),
                                Text(examples / "THEOPHYL.data.txt"), "THEOPHYL", study));
  ASSERT_TRUE(WriteExampleStudy(".", "THEOPHYL", study));
  std::ostringstream out, err;
  ASSERT_EQ(RunTool({"compute", "THEOPHYL", "--auto", "--batch", "7/3"}, out, err), 0) << err.str();
  // The group pages, one fitted mean-data record and one subject's fit, and their regimen.
  ASSERT_EQ(RunTool({"report", "THEOPHYL", "--records", "5-8", "--regimen", "300/12/10"}, out, err),
            0)
      << err.str();
  Probe probe;
  ExpectDrawnInBrowser(chromium, "THEOPHYL.html", "report_screenshot.png", probe);
  // 3 group plots, 4 of each of the 3 fit records, the NCA of the mean data and the subject,
  // and the regimen of records 5, 6 and 8 on two scales.
  EXPECT_EQ(probe.plots.size(), 3u + 3 * 4 + 2 + 3 * 2);
}

// A study of 12 subjects at their own actual times, imported by nominal times: the mean plot
// reaches the last nominal time, and the subjects' plot gives each its own colour and marker.
TEST(ReportInBrowserTest, ActualTimeStudyDrawsEveryPlotAndTwelveDistinctSubjects) {
  const std::string chromium = FindChromium();
  SKIP_WITHOUT_BROWSER(chromium);
  ScratchDir dir("actual_time_report_in_browser");
  std::ofstream("theo.csv") << fixture::ActualTimeCsv(false);
  std::ostringstream out, err;
  ASSERT_EQ(RunTool({"import", "theo.csv", "--name", "THEO", "--route", "oral", "--drug",
                     "Theophylline", "--nominal-times", "0,0.25,0.5,1,2,3.5,5,7,9,12,24"},
                    out, err),
            0)
      << err.str();
  ASSERT_EQ(RunTool({"compute", "THEO", "--auto", "--batch", "7/3"}, out, err), 0) << err.str();
  // The group pages and the first subject's fit.
  ASSERT_EQ(RunTool({"report", "THEO", "--records", "8-8"}, out, err), 0) << err.str();
  EXPECT_NE(Text("THEO.html").find("The mean record of the group is the samples assigned in order"),
            std::string::npos);
  Probe probe;
  ExpectDrawnInBrowser(chromium, "THEO.html", "actual_time_report_screenshot.png", probe);
  // The subjects on a linear and a log scale, the mean, the fit's four plots and its NCA.
  ASSERT_EQ(probe.plots.size(), 3u + 4 + 1);
  ASSERT_EQ(probe.marker_styles.size(), probe.plots.size());
  EXPECT_EQ(probe.marker_styles[0], fixture::kSubjects);
  EXPECT_EQ(probe.marker_styles[1], fixture::kSubjects);
  EXPECT_GE(probe.time_axis_end[2], fixture::kNominalTimes.back());
}

}  // namespace
}  // namespace felk::tool
