// felkdump [-x] FILE...: prints study files as text, record by record, for developers and
// failing tests. The kind of file comes from its extension: .TIT/.tio title, .INP/.ino data,
// .OUT/.ouo results (any letter case). -x adds each record's bytes in hex.
#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "study_files/study_files.h"

namespace felk {
namespace {

// Set by main while it reads the arguments, before the first file is dumped, so -x applies to all
// the files wherever it stands on the command line.
bool g_hex = false;

std::string N(float value) { return FileNumber(value); }

// Prints rows of 16 bytes, each led by the decimal offset of its first byte; the last row may be
// shorter, so 20 bytes give a full row at 0 and a row of four at 16. Without -x it returns at
// once, so the callers need no test of their own.
void PrintHex(const std::uint8_t* bytes, int length) {
  if (!g_hex) return;
  for (int i = 0; i < length; i += 16) {
    std::printf("    %3d:", i);
    for (int j = i; j < i + 16 && j < length; ++j) std::printf(" %02X", bytes[j]);
    std::printf("\n");
  }
}

bool AllZero(const std::uint8_t* bytes, int length) {
  for (int i = 0; i < length; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Like the two dumps below, returns the number of failures for main to add up: 1 when the file
// cannot be read, else 0. The message goes to standard output, so it stands in the listing where
// the dump would have been.
int DumpTitle(const std::string& name) {
  StudyTitle title;
  Status status = ReadTitle(name, title);
  if (!status) {
    std::printf("%s\n", status.message.c_str());
    return 1;
  }
  std::printf("title file %s\n", name.c_str());
  for (int i = 0; i < kTitleItemCount; ++i) {
    std::printf("  item %2d \"%s\" = \"%s\"\n", i + 1, title.TitleItems[i].label.c_str(),
                title.TitleItems[i].value.c_str());
  }
  std::printf("  RouteCode %d \"%s\"  GroupCount %d  SubjectTotal %d  data records %d\n",
              title.RouteCode, title.RouteName.c_str(), title.GroupCount, title.SubjectTotal,
              title.RecordCount());
  for (int g = 0; g < title.GroupCount; ++g) {
    const GroupDesign& d = title.GroupTable[static_cast<std::size_t>(g)];
    std::printf("  group %d: SubjectCount %d  Dose %s  InfusionTime %s\n", g + 1, d.SubjectCount,
                N(d.Dose).c_str(), N(d.InfusionTime).c_str());
  }
  return 0;
}

// A record marked DAMAGED is still printed and does not count as a failure; 1 is returned only
// when the file cannot be opened.
int DumpData(const std::string& name) {
  RecordFile file;
  Status status = file.OpenReadOnly(name, kCtRecordLength);
  if (!status) {
    std::printf("%s\n", status.message.c_str());
    return 1;
  }
  std::printf("data file %s: %ld records of %d bytes (%ld bytes)\n", name.c_str(),
              file.RecordCount(), kCtRecordLength, file.SizeInBytes());
  for (int n = 1; n <= file.RecordCount(); ++n) {
    std::uint8_t bytes[kCtRecordLength];
    file.Read(n, bytes);
    CtRecord r;
    DecodeCtRecord(bytes, r);
    // Damage is tested before the empty case, so a damaged record with PairCount 0 is marked
    // DAMAGED and not "(no data)".
    std::printf(
        "record %d: DataNo %d RouteCode %d GroupSubjectCount %d Dose %s GroupNo %d "
        "InfusionTime %s PairCount %d%s\n",
        n, r.DataNo, r.RouteCode, r.GroupSubjectCount, N(r.Dose).c_str(), r.GroupNo,
        N(r.InfusionTime).c_str(), r.PairCount,
        CtRecordDamaged(r) ? "  DAMAGED" : (r.PairCount == 0 ? "  (no data)" : ""));
    // PairCount comes from the file and may be out of range in a damaged record, so kMaxPairs
    // bounds the loop as well; a negative count prints no pairs.
    for (int k = 0; k < r.PairCount && k < kMaxPairs; ++k) {
      std::printf("  %2d  t %-12s c %s\n", k + 1, N(r.Times[static_cast<std::size_t>(k)]).c_str(),
                  N(r.Concentrations[static_cast<std::size_t>(k)]).c_str());
    }
    PrintHex(bytes, kCtRecordLength);
  }
  return 0;
}

int DumpResults(const std::string& name) {
  RecordFile file;
  Status status = file.OpenReadOnly(name, kResultsRecordLength);
  if (!status) {
    std::printf("%s\n", status.message.c_str());
    return 1;
  }
  std::printf("results file %s: %ld records of %d bytes (%ld bytes)\n", name.c_str(),
              file.RecordCount(), kResultsRecordLength, file.SizeInBytes());
  for (int n = 1; n <= file.RecordCount(); ++n) {
    std::uint8_t bytes[kResultsRecordLength];
    file.Read(n, bytes);
    // This test needs the raw bytes and comes before decoding. A record of zeros gets one line and
    // is skipped, so its bytes are not shown even with -x.
    if (AllZero(bytes, kResultsRecordLength)) {
      std::printf("record %d: never written\n", n);
      continue;
    }
    ResultsRecord r;
    DecodeResultsRecord(bytes, r);
    // The first note that applies wins. An undamaged record 3 that holds RecordNo 0 is reported as
    // differing even if it also has no result, because its number is compared with its place in
    // the file first.
    const char* note = ResultsRecordDamaged(r) ? "  DAMAGED"
                       : r.RecordNo != n       ? "  (RecordNo differs: empty)"
                       : !r.HasResult()        ? "  (no result)"
                                               : "";
    std::printf(
        "record %d: RecordNo %d DataNo %d AlgorithmCode %d WeightCode %d "
        "CompartmentCount %d ModelNo %d ParamCount %d%s\n",
        n, r.RecordNo, r.DataNo, r.AlgorithmCode, r.WeightCode, r.CompartmentCount, r.ModelNo,
        r.ParamCount, note);
    std::printf(
        "  Wss %s  r %s  R2 %s  GoodnessOfFit %s  MaxAbsError %s  MaxRelErrorPct %s  "
        "Aic %s  ConvergentPrecision %s\n",
        N(r.Wss).c_str(), N(r.CorrelationR).c_str(), N(r.RSquare).c_str(),
        N(r.GoodnessOfFit).c_str(), N(r.MaxAbsError).c_str(), N(r.MaxRelErrorPct).c_str(),
        N(r.Aic).c_str(), N(r.ConvergentPrecision).c_str());
    // ParamCount is also the file's own value, hence the second bound, kResultsParamPairs.
    for (int k = 0; k < r.ParamCount && k < kResultsParamPairs; ++k) {
      std::printf("  P(%d) %-14s SE(%d) %s\n", k + 1,
                  N(r.Params[static_cast<std::size_t>(k)]).c_str(), k + 1,
                  N(r.StdErrors[static_cast<std::size_t>(k)]).c_str());
    }
    PrintHex(bytes, kResultsRecordLength);
  }
  return 0;
}

// Compares what follows the last dot, ignoring case, so a.b.inp has the extension inp. A name
// without a dot matches nothing.
bool HasExtension(const std::string& name, const char* a, const char* b) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = name.substr(dot + 1);
  return ::strcasecmp(ext.c_str(), a) == 0 || ::strcasecmp(ext.c_str(), b) == 0;
}

}  // namespace
}  // namespace felk

int main(int argc, char** argv) {
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-x") {
      felk::g_hex = true;
    } else {
      names.push_back(arg);
    }
  }
  if (names.empty()) {
    std::fprintf(stderr, "usage: felkdump [-x] FILE.TIT|FILE.INP|FILE.OUT ...\n");
    return 2;
  }
  // A file that fails is counted and the loop goes on, so one bad name does not suppress the dumps
  // of the others; the exit code is then 1.
  int failures = 0;
  for (const std::string& name : names) {
    if (felk::HasExtension(name, "TIT", "tio")) {
      failures += felk::DumpTitle(name);
    } else if (felk::HasExtension(name, "INP", "ino")) {
      failures += felk::DumpData(name);
    } else if (felk::HasExtension(name, "OUT", "ouo")) {
      failures += felk::DumpResults(name);
    } else {
      std::fprintf(stderr, "felkdump: %s: not a .TIT, .INP or .OUT file\n", name.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
