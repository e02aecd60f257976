/*
 * Turns a model number into its catalog name, empty outside 1-12.
 */
#include "engine/model_catalog.h"

namespace felk {

std::string_view PlainModelName(int model_no) {
  const ModelRow* row = FindModel(model_no);
  return row == nullptr ? std::string_view() : row->Name;
}

}  // namespace felk
