/*
 * Hands files to the shell to be opened, edited or printed, and prints some kinds itself when no
 * associated program does. EditFiles and PrintFiles both split a names list with Entries and pass
 * over entries that start with "[", the directories. PrintFiles tries the associated program
 * first, then lets RouteFor choose between PrintTextFile, the spooler and a refusal box. CountSent
 * records what went out in one TPrintOutcome, which PrintOutcomeText turns into words. The text
 * route and the printer's name both come from the one printer object of vcl::Printer().
 */
#include "fileops/launch.h"

#include <QFont>
#include <QMimeDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "fileops/file_helpers.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/printer.h"
#include "platform/vcl/qt_strings.h"

#include "platform/win_gui/shell.h"
#include "platform/win/system_info.h"

namespace {

// A file of exactly 48000 bytes still goes to NotePad; only a larger one goes to Write.
constexpr std::int64_t kNotepadLimit = 48000;  // bytes the small editor takes
constexpr std::size_t kPrintedLineLimit = 255;

// The entries of a names list, in order, as the list holds them.
std::vector<std::string> Entries(const std::string& Names, int NumSelect) {
  std::vector<std::string> out;
  std::size_t cursor = 0;
  std::string entry;
  // NumSelect, not the text, sets how many entries come back. When the list runs out early the
  // rest are empty strings, which the callers skip.
  for (int i = 0; i < NumSelect; ++i) {
    NextName(entry, Names, cursor);
    out.push_back(entry);
  }
  return out;
}

}  // namespace

int ExecuteFile(const std::string& FileName, const std::string& Params, const std::string& DefaultDir, int ShowCmd) {
  return win::ShellExecute("open", FileName, Params, DefaultDir, ShowCmd);
}

std::string WindowsDir() {
  return dos::WithBackslash(win::GetWindowsDirectory());
}

void ReportShellResult(int result, const std::string& name) {
  // The shell gives values above 32 for success, so 32 itself is still reported.
  if (result > 32) return;
  std::string text;
  switch (result) {
    case win::SE_ERR_NOASSOC:
      text = "No application is associated with this file.\n\nChoose Associate from the File menu to create an "
             "association.";
      break;
    case win::SE_ERR_FNF:
      text = (name.empty() ? std::string("File not found.") : "File not found: " + name) +
             "\n\nCannot find the file or the program that opens it. Make sure the path and filename are correct.";
      break;
    case win::SE_ERR_PNF: text = "The specified path is invalid: " + name; break;
    default: text = "Cannot start " + name + " (error " + std::to_string(result) + ")."; break;
  }
  vcl::MessageBox(text, "Cannot Run Program", vcl::MB_OK | vcl::MB_ICONEXCLAMATION);
}

void EditFiles(const std::string& Path, const std::string& Names, int NumSelect) {
  for (const std::string& entry : Entries(Names, NumSelect)) {
    if (entry.empty() || entry[0] == '[') continue;
    // The name is simply appended, so Path must end with a backslash or be empty.
    const std::string file = Path + dos::EntryToName(entry);
    const char* editor = GetFileSize(file) > kNotepadLimit ? "Write.exe" : "NotePad.exe";
    ReportShellResult(ExecuteFile(editor, file, WindowsDir(), win::SW_SHOW), file);
  }
}

namespace {

// How a document without a program that prints it can still be printed.
enum class PrintRoute { Text, Spool, None };

PrintRoute RouteFor(const std::string& host) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(vcl::ToQ(host));
  // Types derived from text/plain count too, so source files and scripts take this route. Text is
  // tested first and wins over the spooler's list.
  if (type.inherits("text/plain")) return PrintRoute::Text;
  for (const char* spooled : {"application/pdf", "application/postscript", "image/png", "image/jpeg", "image/gif",
                              "image/tiff", "image/bmp", "image/x-portable-anymap"})
    if (type.inherits(spooled)) return PrintRoute::Spool;
  return PrintRoute::None;
}

void CannotPrint(const std::string& text) {
  vcl::MessageBox(text, "Cannot Print File", vcl::MB_OK | vcl::MB_ICONEXCLAMATION);
}

}  // namespace

namespace {

// Where the printer object prints: its printer, or the file it prints to.
std::string PrinterDestination() {
  const QPrinter& printer = vcl::Printer();
  // An output file set on the printer object takes the place of the printer, so it is looked at
  // before the name.
  if (!printer.outputFileName().isEmpty()) return "the file " + vcl::FromQ(printer.outputFileName());
  const QString name = printer.printerName();
  return name.isEmpty() ? "the printer" : "the printer " + vcl::FromQ(name);
}

void CountSent(TPrintOutcome& outcome, const std::string& name, const std::string& destination) {
  // Must run before Sent is raised, as 0 marks the first file, which sets the destination. A
  // different one later clears it, and it stays empty because no destination passed in is empty:
  // two files to a printer and one to a program give Sent 3 and no destination.
  if (outcome.Sent > 0 && outcome.Destination != destination) outcome.Destination.clear();
  else if (outcome.Sent == 0) outcome.Destination = destination;
  ++outcome.Sent;
  outcome.LastName = name;
}

}  // namespace

TPrintOutcome PrintFiles(const std::string& Names, int NumSelect) {
  TPrintOutcome outcome;
  for (const std::string& entry : Entries(Names, NumSelect)) {
    if (entry.empty() || entry[0] == '[') continue;
    const std::string name = dos::EntryToName(entry);
    if (!EntryExists(name)) continue;
    std::string program;
    if (win::FindExecutable(name, "", program) >= 32 &&
        win::ShellExecute("print", name, "", "", win::SW_SHOWNORMAL) >= 32) {
      // Only the program's file name is shown. Without a separator find_last_of gives npos, and
      // npos + 1 wraps to 0, which keeps the whole text.
      CountSent(outcome, name, "the program " + program.substr(program.find_last_of("/\\") + 1));
      continue;
    }
    // The type lookup and the spooler work on the host's files and need the host path;
    // PrintTextFile takes the DOS name.
    const std::string host = dos::System().PathForPrograms(dos::ExpandFileName(name)).value_or(std::string());
    switch (RouteFor(host)) {
      case PrintRoute::Text:
        if (PrintTextFile(name)) CountSent(outcome, name, PrinterDestination());
        break;
      case PrintRoute::Spool: {
        std::string error;
        // The spooler is given the finished file and does not draw through the printer object, so
        // an output file chosen there cannot receive it.
        if (!vcl::Printer().outputFileName().isEmpty())
          CannotPrint(name + " cannot be printed to a file.\n\nChoose a printer in the Print dialog.");
        else if (!vcl::SpoolFile(host, 1, error))
          CannotPrint("Cannot print " + name + ".\n\n" + error);
        else
          CountSent(outcome, name, PrinterDestination());
        break;
      }
      case PrintRoute::None:
        CannotPrint("Cannot print " + name + ": no program that can print this kind of file is associated with "
                    "it.\n\nOpen it in the program that made it and print it from there.");
        break;
    }
  }
  return outcome;
}

std::string PrintOutcomeText(const TPrintOutcome& Outcome) {
  if (Outcome.Sent == 0) return {};
  // One file is named, several are counted: "3 files were sent to be printed." when they went to
  // different places.
  const std::string what =
      Outcome.Sent == 1 ? dos::ShownName(Outcome.LastName) + " was" : std::to_string(Outcome.Sent) + " files were";
  return what + " sent to " + (Outcome.Destination.empty() ? "be printed" : Outcome.Destination) + ".";
}

bool PrintTextFile(const std::string& FileName) {
  // The file is opened before the job starts, so a file that cannot be read
  // costs no blank sheet.
  auto file = dos::System().Open(FileName, dos::OpenMode::Read);
  QPrinter& printer = vcl::Printer();
  QPainter painter;
  if (!painter.begin(&printer)) return false;  // no printer to print on
  // Ends the job on every way out, also when a read raises an error halfway. It is declared after
  // the painter, so it runs while the painter still exists.
  struct EndJob {
    QPainter& p;
    ~EndJob() { p.end(); }
  } endJob{painter};
  QFont font("Courier");
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(10);
  painter.setFont(font);
  // Measured for the printer, not the screen, so that line heights are in the same units as the
  // page.
  const QFontMetrics metrics(font, &printer);
  const int lineHeight = metrics.height();
  const QRect page = painter.viewport();
  int y = 0;
  auto printLine = [&](const std::string& line) {
    // A page is started only when a line needs it, so no blank sheet follows the last one. With a
    // page of 100 and lines of 30, the fourth line (90 + 30) moves to a new page. The test of y
    // keeps a line taller than the page from leaving an empty page before it.
    if (y + lineHeight > page.height() && y > 0) {
      printer.newPage();
      y = 0;
    }
    painter.drawText(0, y + metrics.ascent(), vcl::ToQ(line.substr(0, kPrintedLineLimit)));
    y += lineHeight;
  };
  // Holds the unfinished line between reads, since a block can end anywhere, even between "\r" and
  // "\n": "ab" at the end of one block and "c\r\n" in the next print as "abc".
  std::string pending;
  char buffer[8192];
  for (std::size_t n; (n = file->Read(buffer, sizeof buffer)) > 0;) {
    pending.append(buffer, n);
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
      std::string line = pending.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      printLine(line);
    }
  }
  // The last line may lack a line feed and would otherwise be lost.
  if (!pending.empty()) printLine(pending);
  file->Close();
  return true;
}
