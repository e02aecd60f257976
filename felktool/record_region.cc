/*
 * Finds a record's place by testing its number against consecutive ranges: mean-data fits, one
 * moments record per group, subject fits, then subject moments. A number outside them all is named
 * "user" and keeps the zero defaults.
 */
#include "felktool/record_region.h"

namespace felk::tool {
namespace {

// Group and subject of the k-th subject (1-based) counted through all groups.
void LocateSubject(const ResultsLayout& layout, int k, RecordRegion& region) {
  for (int g = 1; g <= layout.GroupCount; ++g) {
    const int n = layout.SubjectCounts[static_cast<std::size_t>(g - 1)];
    if (k <= n) {
      region.group = g;
      region.subject = k;
      return;
    }
    // With groups of 6 and 4 subjects, k = 8 becomes 2 in the second group.
    k -= n;
  }
}

}  // namespace

RecordRegion RegionOf(const ResultsLayout& layout, int record_no) {
  RecordRegion region;
  const int fits = layout.FitsPerGroup * layout.GroupCount;
  const int nc = layout.ModelsPerWeight;
  if (record_no >= 1 && record_no <= fits) {
    // With 9 fits per group and nc = 3, record 14 gives i = 13: group 2, weight 4 / 3 + 1 = 2,
    // compartments 13 % 3 + 1 = 2. The last holds across groups only while FitsPerGroup is a
    // multiple of nc.
    const int i = record_no - 1;
    region.name = "mean-data fit";
    region.group = i / layout.FitsPerGroup + 1;
    region.weight = (i % layout.FitsPerGroup) / nc + 1;
    region.compartments = i % nc + 1;
  } else if (record_no > fits && record_no <= fits + layout.GroupCount) {
    region.name = "mean-data moments";
    region.group = record_no - fits;
  } else if (record_no >= layout.FirstSubjectRecord &&
             record_no < layout.FirstSubjectRecord + layout.SubjectTotal) {
    region.name = "subject fit";
    LocateSubject(layout, record_no - layout.FirstSubjectRecord + 1, region);
  } else if (record_no >= layout.FirstSubjectRecord + layout.SubjectTotal &&
             record_no <= layout.LastSubjectMomentRecord()) {
    region.name = "subject moments";
    LocateSubject(layout, record_no - layout.FirstSubjectRecord - layout.SubjectTotal + 1, region);
  } else {
    region.name = "user";
  }
  return region;
}

}  // namespace felk::tool
