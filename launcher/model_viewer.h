// The model definitions viewer (main-menu option 7): the list of the twelve models under the
// keys A to L, and each model's page from MODEL.DAT.
#pragma once

#include <array>

#include "platform/platform.h"

namespace felk {

struct ModelListEntry {
  char key;          // 'A' to 'L'; entry k shows record k of MODEL.DAT
  const char* name;  // as the list shows it
};

extern const std::array<ModelListEntry, 12> kModelList;

// Runs the viewer until the user asks for the main menu ("n" or "N").
void ShowModelDefinitions(Platform& p);

}  // namespace felk
