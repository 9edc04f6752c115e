// Printing a PDF for real: through CUPS's lp onto the cups-pdf printer
// "PDF", read back with pdftotext. Skipped where no scheduler runs.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QPrinter>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "fileops/launch.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/printer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/require_tool.h"

namespace {

namespace fs = std::filesystem;

// Where cups-pdf puts a job (its defaults): "Out ${HOME}/PDF" for a known
// user, the home of the account rather than of the environment, and its
// anonymous directory when the scheduler did not learn who asked.
std::vector<std::string> CupsPdfOutputDirs() {
  const passwd* pw = ::getpwuid(::getuid());
  return {std::string(pw ? pw->pw_dir : "/root") + "/PDF", "/var/spool/cups-pdf/ANONYMOUS"};
}

// A one-page PDF showing `text` in Helvetica.
std::string MinimalPdf(const std::string& text) {
  const std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (const std::size_t o : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

bool PdfPrinterReady(std::string& why) {
  if (!hvtest::HaveProgram("lpstat") || !hvtest::HaveProgram("pdftotext")) {
    why = "lpstat (cups-client) and pdftotext (poppler-utils) are needed";
    return false;
  }
  if (hvtest::RunProgram({"lpstat", "-r"}).output.find("scheduler is running") == std::string::npos) {
    why = "no CUPS scheduler runs";
    return false;
  }
  if (hvtest::RunProgram({"lpstat", "-p", "PDF"}).exitCode != 0) {
    why = "no cups-pdf printer named PDF";
    return false;
  }
  return true;
}

TEST(PrintThroughCups, APdfIsPrintedByThePrintingSystemNotAsText) {
  std::string why;
  HV_REQUIRE(PdfPrinterReady(why), why);
  hvtest::TempDir c;
  dos::ScopedDosSystem sys(hvtest::TableWithC(c.Path()));
  const std::string marker = "HolmvaleCupsCheck" + std::to_string(::getpid());
  const std::string name = "hvtest-" + std::to_string(::getpid()) + ".pdf";
  // The document: one line in a standard font, whose text survives the
  // printing system's conversions (an embedded font's may not).
  hvtest::TempDir::WriteTo(c / name, MinimalPdf(marker));
  QPrinter& printer = vcl::Printer();
  printer.setOutputFileName("");
  printer.setPrinterName("PDF");
  ASSERT_EQ(printer.printerName(), "PDF");
  dos::ChDir("C:\\");
  PrintFiles(name + " ", 1);

  // cups-pdf names its output after the job's title, the file's name.
  const std::string stem = name.substr(0, name.size() - 4);
  std::string printed;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        for (const std::string& dir : CupsPdfOutputDirs()) {
          std::error_code ec;
          for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().filename().string().find(stem) != std::string::npos) printed = e.path().string();
        }
        return !printed.empty();
      },
      30000))
      << "no output of the job in " << CupsPdfOutputDirs().front() << " or " << CupsPdfOutputDirs().back();
  if (printed.empty()) return;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return hvtest::RunProgram({"pdftotext", printed, "-"}, false).output.find(marker) != std::string::npos;
  }, 10000)) << "the printed page shows the document's text, not its bytes";
  fs::remove(printed);
}

}  // namespace
