/*
 * Runs RunOutput through RunStudyProgram under the name felkout.
 */
#include "output/output_program.h"
#include "study_files/interrupted_changes.h"

int main() { return felk::RunStudyProgram<felk::RunOutput>("felkout"); }
