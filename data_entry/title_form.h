// The title form: the eleven title items on rows 6 to 16, values from column 40.
#pragma once

#include <string>

#include "data_entry/form_modify.h"
#include "study_files/title_file.h"

namespace felk {

void DrawTitleForm(Platform& p, const StudyTitle& title);
// A value as the screen shows it in columns 40 to 75: cut after the first blank of the first
// pair of blanks; a lone blank is empty; without a pair, all 36 characters.
std::string TitleValueFromScreen(const std::string& columns_40_to_75);
FormRules TitleFormRules(Platform& p, StudyTitle& title);

// New title: items 1 to 11 typed in turn (item 1 must not be empty), then modify mode.
void EnterTitleForm(Platform& p, StudyTitle& title);
// Modify mode on the title form until confirmed.
void ModifyTitleForm(Platform& p, StudyTitle& title);

}  // namespace felk
