/*
 * Runs the input menu in a loop, handing one session to each chosen operation so that what one
 * leaves there is available to the next. A flag read at the start can replace the menu with the
 * simplified input, whose result ends the program.
 */
#include "data_entry/data_entry.h"

#include "data_entry/append.h"
#include "data_entry/delete_data.h"
#include "data_entry/input_menu.h"
#include "data_entry/listings.h"
#include "data_entry/modify.h"
#include "data_entry/new_study.h"
#include "data_entry/screen_parts.h"
#include "data_entry/session.h"
#include "screens/colours.h"
#include "study_files/study_names.h"

namespace felk {

int RunDataEntry(Platform& p) {
  p.Color(kWhite, kLightBlue, kCyan);
  EntrySession s;
  bool at_start = true;
  for (;;) {
    if (at_start) {
      s.SimplifiedFlag = ReadSimplifiedFlag();
      if (s.SimplifiedFlag == 1) return SimplifiedInput(p, s);
    }
    const int option = SelectInputMenuOption(p);
    // After a title change the menu returns without reading the flag again; after the other
    // options the flag is read afresh.
    at_start = option != kOptionModifyTitle;
    switch (option) {
      case kOptionInputData:
        NewStudyInput(p, s);
        break;
      case kOptionModifyTitle:
        ModifyTitleFile(p, s);
        break;
      case kOptionModifyData:
        ModifyDataRecord(p, s);
        break;
      case kOptionAppend:
        AppendData(p, s);
        break;
      case kOptionDelete:
        DeleteData(p, s);
        break;
      case kOptionListScreen:
        ListOnScreen(p, s);
        break;
      case kOptionListPrinter:
        ListAtPrinter(p, s);
        break;
      default: {
        // The loop ends here only if the other program was started. Otherwise the message is shown
        // and the menu comes back.
        const Status started = p.StartProgram("a:felk");
        if (started) return 0;
        ShowFailure(p, started.message);
        break;
      }
    }
  }
}

}  // namespace felk
