// hvtool copy|move [--yes|--no] SRC DST, hvtool delete [--yes|--no] PATH,
// hvtool size PATH
// Copy and move drop SRC (a file or a directory tree) on DST (a directory,
// a drive's root, or for a file a new name) through the transfer engine
// the window's drops and its Copy and Move commands run; delete and size
// are the window's Delete command and the Properties window's tree size.
// Paths are host paths (mapped through the drive table) or DOS paths.
// Every question the engine asks is answered with --yes or --no (and
// printed to stderr with its answer); without either a question is an
// error. Any failure, warning or refusal makes the exit status 1. Ctrl+C
// (SIGINT, SIGTERM, SIGHUP) stops a copy or move where no partial file is
// left, with exit status 130.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "fileops/file_copy.h"
#include "fileops/file_helpers.h"
#include "fileops/transfer_engine.h"
#include "fileops/transfer_host.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/modal_seam.h"

namespace {

enum class Answer { None, Yes, No };

struct Run {
  Answer answer = Answer::None;
  std::vector<std::string> paths;
  bool failed = false;
};

std::optional<Run> Parse(const std::string& verb, const std::vector<std::string>& args, std::size_t count,
                         bool asks) {
  Run run;
  for (const std::string& a : args) {
    if (asks && (a == "--yes" || a == "--no")) {
      run.answer = a == "--yes" ? Answer::Yes : Answer::No;
      continue;
    }
    const std::optional<std::string> p = hvtool::DosPathArgument(a);
    if (!p) {
      std::fprintf(stderr, "hvtool %s: no drive holds %s\n", verb.c_str(), a.c_str());
      return std::nullopt;
    }
    run.paths.push_back(*p);
  }
  if (run.paths.size() != count) return std::nullopt;
  return run;
}

// Answers the engine's questions for the command line; a box that only
// informs (a warning, an error) is a failure of the command.
void AnswerQuestions(Run& run) {
  vcl::ModalSeam::SetScript([&run](const vcl::ModalRequest& r) -> int {
    std::string text = r.text;
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    const bool question = r.buttons & (vcl::mbYes | vcl::mbCancel);
    if (!question) {
      std::fprintf(stderr, "%s: %s\n", r.caption.empty() ? "Warning" : r.caption.c_str(), text.c_str());
      run.failed = true;
      return vcl::mrOk;
    }
    if (run.answer == Answer::None) {
      std::fprintf(stderr, "%s: %s -- not answered (give --yes or --no)\n", r.caption.c_str(), text.c_str());
      run.failed = true;
      return int(vcl::mrCancel);
    }
    const bool yes = run.answer == Answer::Yes;
    std::fprintf(stderr, "%s: %s -- %s\n", r.caption.c_str(), text.c_str(), yes ? "yes" : "no");
    if (yes) return (r.buttons & vcl::mbYes) ? vcl::mrYes : vcl::mrOk;
    return (r.buttons & vcl::mbNo) ? vcl::mrNo : vcl::mrCancel;
  });
}

int Finish(const Run& run) { return run.failed ? 1 : 0; }

// Why the drive a full DOS path lies on cannot be used now (not ready, an
// image that cannot be read, a damaged disk); empty when it can, or when
// the path names no drive.
std::string DriveProblemOf(const std::string& fullPath) {
  dos::Drive* drive = fullPath.size() >= 2 && fullPath[1] == ':' ? dos::System().Drives().FindLetter(fullPath[0])
                                                                 : nullptr;
  if (!drive || drive->Fs().Ready()) return {};
  try {
    drive->Fs().List({});
  } catch (const dos::EInOutError& e) {
    // A drive's own reason where it gives one; the run time's bare number
    // says nothing to a user.
    if (*e.what() && e.what() != dos::InOutErrorMessage(e.ErrorCode)) return e.what();
    return "drive " + std::string(1, drive->Letter()) + ": is not ready" +
           (drive->Kind() == dos::DriveKind::Floppy ? " (no disk image is in it)" : "");
  }
  return {};
}

int Transfer(const std::vector<std::string>& args, bool isMove) {
  const char* verb = isMove ? "move" : "copy";
  std::optional<Run> run = Parse(verb, args, 2, true);
  if (!run) return hvtool::UsageError(std::string("usage: ") + verb + " [--yes|--no] SRC DST");
  AnswerQuestions(*run);
  const auto end = [](const std::string& p) { return TransferEndOf(dos::WithoutBackslash(dos::ExpandFileName(p))); };
  for (const std::string& path : run->paths) {
    const std::string problem = DriveProblemOf(dos::ExpandFileName(path));
    if (problem.empty()) continue;
    std::fprintf(stderr, "hvtool %s: %s\n", verb, problem.c_str());
    return 1;
  }
  const TTransferEnd source = end(run->paths[0]), target = end(run->paths[1]);
  if (source.Kind == ikDrive || !EntryExists(run->paths[0])) {
    std::fprintf(stderr, "hvtool %s: %s: %s\n", verb, run->paths[0].c_str(),
                 source.Kind == ikDrive ? "cannot transfer a drive's root directory" : "no such file or directory");
    return 1;
  }
  if (source.Kind == ikDirectory && target.Kind == ikFile) {
    std::fprintf(stderr, "hvtool %s: cannot %s a directory to a file\n", verb, verb);
    return 1;
  }
  // As the Copy and Move commands drop: the verb decides, not the drives.
  TTransferAnswers answers;
  {
    // Ctrl+C stops the transfer where no partial file is left.
    const TStopOnSignals stopOnSignals;
    TransferToTarget(source, target, target.Kind == ikDrive ? dpDrive : dpDirectory, isMove, answers, nullptr);
  }
  if (TStopOnSignals::Signalled()) {
    std::fprintf(stderr, "hvtool %s: stopped; no partial file is left\n", verb);
    return 130;
  }
  if (answers.Cancelled) run->failed = true;
  return Finish(*run);
}

int CopyCommand(const std::vector<std::string>& args) { return Transfer(args, false); }
int MoveCommand(const std::vector<std::string>& args) { return Transfer(args, true); }

int DeleteCommand(const std::vector<std::string>& args) {
  std::optional<Run> run = Parse("delete", args, 1, true);
  if (!run) return hvtool::UsageError("usage: delete [--yes|--no] PATH");
  AnswerQuestions(*run);
  const std::string path = dos::WithoutBackslash(dos::ExpandFileName(run->paths[0]));
  if (!EntryExists(path)) {
    std::fprintf(stderr, "hvtool delete: %s: no such file or directory\n", path.c_str());
    return 1;
  }
  const bool tree = DirectoryExists(path);
  const int answer =
      TransferHost().Confirm("Delete", dos::ShownName(path) + (tree ? "?\r(Including All Sub-Directories)" : "?"), cmOneItem);
  if (answer != vcl::mrYes) return Finish(*run);
  if (tree)
    DeleteTree(path);
  else
    dos::System().DeleteFile(path);
  return Finish(*run);
}

int SizeCommand(const std::vector<std::string>& args) {
  std::optional<Run> run = Parse("size", args, 1, false);
  if (!run) return hvtool::UsageError("usage: size PATH");
  const std::string path = run->paths[0];
  if (!EntryExists(path) && !DirectoryExists(path)) {
    std::fprintf(stderr, "hvtool size: %s: no such file or directory\n", path.c_str());
    return 1;
  }
  const std::int64_t bytes = DirectoryExists(path) ? TreeSize(path) : GetFileSize(path);
  std::printf("%lld\n", static_cast<long long>(bytes));
  return 0;
}

// The usage of copy and move, with what their exit status says.
constexpr const char* kTransferUsage =
    "[--yes|--no] SRC DST\n"
    "      exit status 0 done, 1 failed, refused or a question left unanswered, 2 not understood,\n"
    "      130 stopped by Ctrl+C (SIGINT, SIGTERM, SIGHUP) with no partial file left";

}  // namespace

HVTOOL_COMMAND("copy", kTransferUsage, CopyCommand);
HVTOOL_COMMAND("move", kTransferUsage, MoveCommand);
HVTOOL_COMMAND("delete", "[--yes|--no] PATH", DeleteCommand);
HVTOOL_COMMAND("size", "PATH", SizeCommand);
