// The listings the two menus start: each checks that the study's files are there, runs, and
// reports a printer that could not be written.
#pragma once

#include <functional>

#include "pk/output_study.h"
#include "platform/platform.h"

namespace felk {

// Shows `message` in the message box (row 7, column 17) with the continue pause.
void ShowOutputMessage(Platform& platform, const std::string& message);
// A listing returns the first damaged record it met; it lists such a record as empty.
using Listing = std::function<Status(Platform&, OutputStudy&)>;

// Runs `listing` when the three study files exist (else a message naming the missing one);
// afterwards the damaged record it met and a printer failure are reported. A listing of the
// title alone needs no other file.
void RunListing(Platform& platform, OutputStudy& study, const Listing& listing,
                bool title_only = false);

// Title screen of the study (display of individual data).
void ShowStudyTitleScreen(Platform& platform, const OutputStudy& study);
// Title files and experimental design on the printer.
void PrintTitleFiles(Platform& platform, OutputStudy& study);
// LIST OF COMPUTATION DATA on the printer.
Status PrintComputationList(Platform& platform, OutputStudy& study);

// Display of individual data: record-range prompt, title screen, then each record's screens.
Status DisplayIndividualRecords(Platform& platform, OutputStudy& study);
// Correlation plot and error scattergrams of a range of records.
Status PlotRecordRange(Platform& platform, OutputStudy& study);
// The full printout of the current record (criteria, parameters, comparison, plots; or the
// moment block).
void PrintIndividualRecord(Platform& platform, OutputStudy& study);
// Record-range prompt, then the full printout of each record of the range.
Status PrintIndividualRecords(Platform& platform, OutputStudy& study);

// Asks for the launcher to run next; a launcher that cannot be started is reported.
void StartLauncher(Platform& platform, const char* program_file);

// The OUTPUT MENU and the ROUTINE PRINTOUT menu.
void RunOutputMenu(Platform& platform, OutputStudy& study);
void RunRoutinePrintoutMenu(Platform& platform, OutputStudy& study);

// The simplified output (flag file 1).
void RunSimplifiedOutput(Platform& platform, OutputStudy& study);

}  // namespace felk
