/*
 * Runs the batch computation as a study program named felkbat.
 */
#include "batch/batch_computation.h"
#include "study_files/interrupted_changes.h"

int main() { return felk::RunStudyProgram<felk::RunBatchComputation>("felkbat"); }
