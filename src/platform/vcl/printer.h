#pragma once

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

}  // namespace vcl
