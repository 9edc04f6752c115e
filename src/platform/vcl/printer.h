#pragma once
#include <string>

class QPrinter;

namespace vcl {

// The platform's printer object: the default printer until the user picks
// another in the print dialogs, kept for the life of the program. Tests
// point it at a PDF file.
QPrinter& Printer();

// The common print dialog (copies, printer) and the printer set-up
// dialog, both through the modal seam; results as modal results.
int ShowPrintDialog(const char* name);
int ShowPrinterSetupDialog(const char* name);

// Hands a file the printing system reads itself (PDF, PostScript, an
// image) to CUPS: `lp -d <printer> -n <copies> -- <file>`, started with an
// argument vector (no shell) through the modal seam, on the printer the
// print dialog chose (the default printer when it names none). True when
// the job was queued; else `error` says why.
bool SpoolFile(const std::string& hostFile, int copies, std::string& error);

}  // namespace vcl
