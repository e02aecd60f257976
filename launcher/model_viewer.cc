#include "launcher/model_viewer.h"

#include <vector>

#include "launcher/model_dat.h"
#include "screens/frame.h"
#include "platform/files.h"
#include "screens/colours.h"

namespace felk {

const std::array<ModelListEntry, 12> kModelList = {{
    {'A', "One-compartment Model with i.v. Injection"},
    {'B', "Two-compartment Model with i.v. Injection"},
    {'C', "Three-compartment Model with i.v. Injection"},
    {'D', "One-compartment Model with Constant Rate Infusion"},
    {'E', "Two-compartment Model with Constant Rate Infusion"},
    {'F', "One-compartment Model with 1st Order Absorption"},
    {'G', "One-compartment Model with 1st Order Absorption and Lag Time"},
    {'H', "Two-compartment Model with 1st Order Absorption"},
    {'I', "Two-compartment Model with 1st Order Absorption and Lag Time"},
    {'J', "One-compartment Nonlinear Pharmacokinetics with i.v. Injection"},
    {'K', "One-compartment Nonlinear Pharmacokinetics with Infusion"},
    {'L', "One-compartment Nonlinear Pharmacokinetics with 1st Order Absorption"},
}};

namespace {

// Entries 4 and 5 (the infusion models) have a blank row between heading and text.
bool HasBlankRowAfterHeading(int entry) { return entry == 4 || entry == 5; }

void DrawListPage(Platform& p) {
  p.Color(kLightMagenta, kBlue);
  p.Cls();
  p.PrintAt(3, 35, "MODELS:");
  p.Color(kYellow, kBlue);
  DrawDoubleFrame(p, 1, 21, 1, 80);
  p.PrintAt(4, 35, "=======");
  for (std::size_t k = 0; k < kModelList.size(); ++k) {
    int row = static_cast<int>(k) + 6;
    p.PrintAt(row, 5, std::string(1, kModelList[k].key) + ".");
    p.PrintAt(row, 9, kModelList[k].name);
  }
}

Key WaitAtKeyLine(Platform& p) {
  p.Color(kLightGreen, kBlue);
  p.PrintAt(23, 13, "Press [A-L] before Model");
  p.PrintAt(23, 62, "Press [n or N]");
  p.Color(kLightRed, kBlue);
  p.ShowCursor(true);
  p.PrintAt(23, 1, "[SELECTION:]");
  p.PrintAt(23, 40, "[RETURN TO MAIN MENU:]");
  p.Color(kWhite, kLightBlue);
  p.Locate(23, 39);
  return p.WaitKey();
}

bool IsReturnKey(const Key& key) { return key.Is('n') || key.Is('N'); }

// The entry (1-12) a list-page key chooses; 0 for none. `beep` says whether the key is one
// that beeps.
int EntryForKey(const Key& key, bool& beep) {
  int code = key.FirstCharCode();
  beep = false;
  if (code >= 'A' && code <= 'L') return code - 'A' + 1;
  if (code >= 'a' && code <= 'l') return code - 'a' + 1;
  beep = code < 'A' || code >= 'm';
  return 0;
}

void DrawTextPage(Platform& p, const RecordFile& file, int entry) {
  std::vector<std::uint8_t> record(kModelRecordLength, 0);
  if (file.IsOpen()) file.Read(entry, record.data());  // a failed read leaves zero bytes
  std::vector<std::string> lines = DecodeModelPage(record.data());
  p.Cls();
  p.PrintLine();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0) {
      p.Color(kYellow, kBlue);
    } else {
      p.Color(kWhite, kLightBlue);
    }
    if (i == 1 && HasBlankRowAfterHeading(entry)) p.PrintLine(std::string(kModelLineWidth, ' '));
    p.PrintLine(lines[i]);
  }
  p.PrintAt(22, 1, Cp437(196, kModelLineWidth));
}

}  // namespace

void ShowModelDefinitions(Platform& p) {
  // No MODEL.DAT anywhere: the pages are empty. An empty file is not created here, as it
  // would hide the package's own MODEL.DAT from every later run in this folder.
  RecordFile file;
  std::string path = FindModelFile();
  if (!path.empty()) file.OpenReadOnly(path, kModelRecordLength);
  for (;;) {
    DrawListPage(p);
    int entry = 0;
    while (entry == 0) {
      Key key = WaitAtKeyLine(p);
      if (IsReturnKey(key)) return;
      bool beep = false;
      entry = EntryForKey(key, beep);
      if (beep) p.Beep();
    }
    DrawTextPage(p, file, entry);
    if (IsReturnKey(WaitAtKeyLine(p))) return;
  }
}

}  // namespace felk
