// The help texts of felktool and its commands.
#pragma once

namespace felk::tool {

// Goes to standard output when help is asked for, and to standard error when no command or an
// unknown one is given. RunTool compares command names with literals of its own, so a new command
// needs a line here, a comparison there and a place in the list of known commands. Being inline,
// the texts in this header can be included by several source files and still have one definition
// each.
inline constexpr const char* kProgramHelp =
    "usage: felktool COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  import FILE.csv --name BASE --route iv|infusion|oral   make a study from a CSV file\n"
    "  compute BASE [--auto] [--batch MODEL/WEIGHT[,...]]   compute as felkauto and felkbat do\n"
    "  export BASE [--format csv|json] [--layout wide|long] every results record decoded\n"
    "  summary BASE [--format text|csv]                     statistics per group and parameter\n"
    "  show BASE                                            print a study's title, design and data\n"
    "  report BASE [--output FILE.html] [--records A-B]     the study report as one HTML page\n"
    "  plot BASE --record N --kind KIND --output FILE       one plot of the report as a file\n"
    "  simulate BASE --record N --dose D --tau T --doses K  a dosing regimen from a fit\n"
    "\n"
    "felktool COMMAND --help describes a command.\n";

// Import prints this for --help and also, on standard error, when the file, --name or --route is
// missing. The options it accepts are the map in Import, so the two have to be changed together.
// The 64 MiB is plain text here, while the code takes its default from kDefaultMaxInputMib;
// changing that constant means editing this sentence too. Faults in the options or an input
// refused by the reader end with the usage status, faults found later in the rows with the failure
// status.
inline constexpr const char* kImportHelp =
    "usage: felktool import FILE.csv --name BASE --route iv|infusion|oral\n"
    "                [--time-unit h] [--conc-unit mg/L] [--dose-unit mg] [--drug TEXT]\n"
    "                [--replace] [--dose D] [--group-column NAME] [--lloq X]\n"
    "                [--blq before-tmax=0,after-tmax=drop] [--nominal-times T1,T2,...]\n"
    "\n"
    "Reads a table with a header row, its fields separated by commas, semicolons or tabs (the\n"
    "last two with decimal commas such as 0,25); a UTF-8 byte-order mark is skipped. Columns,\n"
    "found by name without regard to case:\n"
    "  ID (or SUBJECT), GROUP (optional, default 1), TIME, CONC (or DV), DOSE (or AMT),\n"
    "  TINF (infusion time, required for --route infusion), NFRLT (or NTIME, NOMTIME, TPT:\n"
    "  nominal times, optional).\n"
    "Each subject keeps its own dose and its identifier (shown by show and export); --dose D\n"
    "gives the dose of a file without a DOSE column. A group's mean record gets the mean of its\n"
    "subjects' doses. Rows whose ID is MEAN give a group's mean curve; otherwise the subjects'\n"
    "samples make it, the subjects keeping their actual times: with --nominal-times each\n"
    "subject's samples are assigned to the nominal times in order, at the least total\n"
    "distance; with a nominal-time column each sample counts at its row's nominal time (a\n"
    "nominal time enters the mean where at least half the subjects have a sample); with\n"
    "neither, at the times all subjects share, else, where every subject has as many samples,\n"
    "by their order at the mean of their actual times.\n"
    "Rows with an empty time or concentration (empty, NA, N/A, ., -) are left out and counted.\n"
    "Values below the limit of quantification (\"<0.05\", BLQ, BQL, or below --lloq X) follow\n"
    "--blq: before-tmax=ACTION,after-tmax=ACTION, or one ACTION for both, where ACTION is 0 (or\n"
    "zero), drop or half-lloq; the default is before-tmax=0,after-tmax=drop.\n"
    "A CDISC SDTM PC file (USUBJID, PCSTRESN, PCELTM or PCTPTNUM) is read too; its dose comes\n"
    "from --dose and its groups from --group-column.\n"
    "Numbers are plain decimals; a faulty row is refused with its line and reason (two rows of\n"
    "one subject at one time give both lines) and nothing is written.\n"
    "Writes BASE.TIT, BASE.INP and the identifiers BASE.IDS. An existing study (any of\n"
    "BASE.TIT, .INP, .OUT, .IDS) is refused unless --replace, which first copies its files to\n"
    "BASE.tio, BASE.ino and BASE.ouo and removes its old results.\n"
    "A file above 64 MiB is refused before it is read unless --max-input-mib N allows N MiB.\n";

// The brackets make both options look optional, but Compute wants at least one of them and prints
// this text otherwise; giving both is accepted. As an example of a pair, 7/3 is model 7 with
// weight 1/C^2, and a single pair serves all groups. There are two kinds of failure: a model that
// does not suit the route ends with the usage status before any work, while a record that fails
// during the computation gives status 1 after the other lines are printed.
inline constexpr const char* kComputeHelp =
    "usage: felktool compute BASE [--auto] [--batch MODEL/WEIGHT[,MODEL/WEIGHT...]]\n"
    "\n"
    "--auto computes the mean data of every dosage group as felkauto does (test for\n"
    "Michaelis-Menten kinetics, every model of the route with the three weights, moments).\n"
    "--batch computes every subject as felkbat does, with one MODEL/WEIGHT pair per group or one\n"
    "pair for all groups: MODEL 1 to 12, WEIGHT 1 (weight 1), 2 (1/C) or 3 (1/C^2). A model\n"
    "the study's route cannot take (models 1-3 and 10 for i.v. injection, 4, 5 and 11 for\n"
    "infusion, 6-9 and 12 for extravascular data) is refused before anything is computed.\n"
    "The records are written to BASE.OUT at the numbers the programs use; one summary line is\n"
    "printed per record, and a failed record's line says why; any failed record makes the exit\n"
    "status 1. A progress bar is drawn on standard error when it is a terminal.\n";

// Shared by export and summary: ParseWithNca prints it after the command's own help, but leaves it
// out when it shows that help because of a wrong number of arguments. The options themselves stand
// in kNcaOptions and are checked by ReadNcaOptions. The first two options exclude each other. The
// tolerance in the last sentence favours longer windows: at adjusted R^2 values of 0.99990 for
// three points and 0.99985 for five, the gap is 0.00005 and the five points are used.
inline constexpr const char* kNcaOptionsHelp =
    "Non-compartmental analysis options:\n"
    "  --lambda-z-points N       lambda-z from the last N usable points (N >= 3)\n"
    "  --lambda-z-start T        lambda-z from every usable point at or after time T\n"
    "  --lambda-z-exclude T1,T2  sampling times left out of the lambda-z regression\n"
    "  --auc-interval A,B        adds the partial AUC from A to B\n"
    "  --auc-method linlog|linear  linear-up/log-down (the default) or linear trapezoids\n"
    "Without a fixed window lambda-z is fitted to observed points only (after Cmax unless the\n"
    "dose was a bolus): the largest adjusted R^2 over the windows of 3 or more last points,\n"
    "then the longest window within 0.0001 of it.\n";

// The defaults named here, CSV and wide, are set in Export, which also refuses the long layout
// together with JSON. The rule on leading signs concerns text cells: a value such as -0.5 is a
// number and stays as it is, while a text such as =A1 gets the apostrophe, unless --raw-cells is
// given. The text holds a character outside ASCII in the adjusted R² flag, so this header has to
// stay in UTF-8 for a terminal to show it properly.
inline constexpr const char* kExportHelp =
    "usage: felktool export BASE [--format csv|json] [--layout wide|long] [--points]\n"
    "                [--raw-cells] [--output FILE] [NCA OPTIONS]\n"
    "\n"
    "Every written record of BASE.OUT decoded: record number, region, group, subject, the\n"
    "subject's identifier (usubjid), data number, algorithm, weight, model, compartments, every\n"
    "statistic, the parameters with their labels, units, standard errors and CV% (|SE / value|\n"
    "x 100; none after a Simplex fit), the secondary parameters and moment values the output\n"
    "program derives, the run test, and a non-compartmental analysis of the record's data:\n"
    "Cmax, Tmax, Clast, Tlast, C0 (i.v. bolus), lambda-z with its window, R^2, adjusted R^2,\n"
    "half-life, span, AUClast, AUCinf observed and predicted, % extrapolated, AUMClast, AUMCinf,\n"
    "MRT, CL and Vz (CL/F and Vz/F for extravascular data), Vss (i.v.), each with its unit, and\n"
    "the flags \"% extrapolated above 20\", \"adjusted R² below 0.9\", \"span below 2\".\n"
    "The wide CSV (the default) has one row per record, its numeric columns holding numbers\n"
    "only (empty where there is none), the units and the reasons in columns of their own\n"
    "(..._unit, ..._reason).\n"
    "--layout long has one row per record and parameter in the style of CDISC PP (USUBJID,\n"
    "PPCAT, PPTESTCD such as CMAX, AUCLST, AUCIFO, LAMZ, LAMZHL, CLFO, VZFO, PPORRES, PPORRESU,\n"
    "PPSE, PPCVPCT, PPREASON). JSON has one object per record with numbers or null and a\n"
    "`reasons` object, with the study's title and design. --points adds the observed and\n"
    "predicted concentration and the weighted residual at every sampling time of each fit.\n"
    "A CSV cell that begins with =, +, - or @ (and is no number) is written quoted after an\n"
    "apostrophe, so that a spreadsheet shows it as text instead of running it as a formula;\n"
    "--raw-cells writes such cells as they are.\n"
    "The output goes to standard output unless --output names a file.\n";

// A worked case for the geometric CV%: for the values 1, 2, 4 and 8 the SD of the logarithms is ln
// 2 x sqrt(5/3) = 0.895, its square 0.801, and sqrt(exp(0.801) - 1) x 100 gives about 110.8,
// against an ordinary CV% of 82.6. The non-compartmental options are not described here because
// ParseWithNca appends their own text to this one.
inline constexpr const char* kSummaryHelp =
    "usage: felktool summary BASE [--format text|csv] [--output FILE] [NCA OPTIONS]\n"
    "\n"
    "Per dosage group and parameter over the group's subjects (the non-compartmental values of\n"
    "each subject's data and, once computed, the parameters of the subject fits and moments in\n"
    "BASE.OUT): n, mean, SD, CV%, geometric mean, geometric CV% (sqrt(exp(SD of ln^2) - 1) x\n"
    "100), median, min and max. A text table (the default) or CSV.\n";

// Show has no options besides --help and -h, so there is no list to keep in step; any other option
// is reported as unknown. The text also goes to standard error when the number of study names is
// not one.
inline constexpr const char* kShowHelp =
    "usage: felktool show BASE\n"
    "\n"
    "Prints the title items, the design and every data record of the study BASE, with the\n"
    "subjects' identifiers where the study has them.\n";

}  // namespace felk::tool
