// The design form "DATA  STRUCTURE ": one row per dosage group with its number of subjects,
// dose and infusion time.
#pragma once

#include "data_entry/form_modify.h"
#include "study_files/title_file.h"

namespace felk {

void DrawDesignForm(Platform& p, const StudyTitle& title);
FormRules DesignFormRules(Platform& p, StudyTitle& title);
// Field entry of groups first_group to GroupCount (1-based), then modify mode until confirmed.
// The subject counts of the groups before first_group stay as they are: their records are
// already in the data file.
void EnterDesignForm(Platform& p, StudyTitle& title, int first_group);
// Infusion times belong to route 1 only; other routes store 0.
void ClearInfusionTimesOffRoute(StudyTitle& title);

}  // namespace felk
