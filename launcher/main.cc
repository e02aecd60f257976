/*
 * Runs the launcher as "felk"; RunStudyProgram's result becomes the exit status.
 */
#include "launcher/launcher.h"
#include "study_files/interrupted_changes.h"

int main() { return felk::RunStudyProgram<felk::RunLauncher>("felk"); }
