/*
 * Runs RunDataEntry through RunStudyProgram and returns its result as exit status.
 */
#include "data_entry/data_entry.h"
#include "study_files/interrupted_changes.h"

int main() { return felk::RunStudyProgram<felk::RunDataEntry>("felkin"); }
