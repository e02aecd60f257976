// Study files: the title file, the concentration-time data file, the results file, the flag
// file and the naming of a study's files. Chief header of the study_files library.
#pragma once

#include "study_files/binary_coding.h"
#include "study_files/data_file.h"
#include "study_files/number_text.h"
#include "study_files/results_file.h"
#include "study_files/study_names.h"
#include "study_files/title_file.h"
