// The record decoders on any bytes: the first 300 bytes as a concentration-time record, the
// first 94 as a results record (short inputs padded with zeros). Every decoded number is
// finite, and a sound decoded record written and read again decodes to itself.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "study_files/data_file.h"
#include "study_files/results_file.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckCtRecord(const std::uint8_t* bytes) {
  using namespace felk;
  CtRecord record;
  DecodeCtRecord(bytes, record);
  for (int k = 0; k < kMaxPairs; ++k) {
    if (!std::isfinite(record.Times[k]) || !std::isfinite(record.Concentrations[k])) std::abort();
  }
  if (!std::isfinite(record.Dose) || !std::isfinite(record.InfusionTime)) std::abort();
  // A pair count outside 0-30 marks a damaged record, which is never written back.
  if (CtRecordDamaged(record)) return;
  std::uint8_t written[kCtRecordLength];
  EncodeCtRecord(record, 1, written);
  CtRecord again;
  DecodeCtRecord(written, again);
  if (again.PairCount != record.PairCount || again.GroupNo != record.GroupNo ||
      again.RouteCode != record.RouteCode || !SameBits(again.Dose, record.Dose) ||
      !SameBits(again.InfusionTime, record.InfusionTime)) {
    std::abort();
  }
  for (int k = 0; k < kMaxPairs; ++k) {
    if (!SameBits(again.Times[k], record.Times[k]) ||
        !SameBits(again.Concentrations[k], record.Concentrations[k])) {
      std::abort();
    }
  }
}

void CheckResultsRecord(const std::uint8_t* bytes) {
  using namespace felk;
  ResultsRecord record;
  DecodeResultsRecord(bytes, record);
  if (!ResultsRecordFinite(record)) std::abort();
  std::uint8_t written[kResultsRecordLength];
  EncodeResultsRecord(record, 1, written);
  ResultsRecord again;
  DecodeResultsRecord(written, again);
  std::uint8_t rewritten[kResultsRecordLength];
  EncodeResultsRecord(again, 1, rewritten);
  if (std::memcmp(written, rewritten, kResultsRecordLength) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t ct[felk::kCtRecordLength] = {};
  std::memcpy(ct, data, size < sizeof ct ? size : sizeof ct);
  CheckCtRecord(ct);
  std::uint8_t results[felk::kResultsRecordLength] = {};
  std::memcpy(results, data, size < sizeof results ? size : sizeof results);
  CheckResultsRecord(results);
  return 0;
}
