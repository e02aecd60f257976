// Temporary stand-ins until the plot routines land; they take the keys the real routines take
// so that scripted sessions stay in step.
#include "output/menu_actions.h"
#include "output/screen_parts.h"

namespace felk {

}  // namespace felk
