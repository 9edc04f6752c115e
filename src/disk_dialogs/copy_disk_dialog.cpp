/*
 * Lets the user pick two floppy drives and copies one disk to the other while a second window
 * shows the progress. TCopyDiskForm's OK handler puts the chosen drive texts into the shared
 * DiskProgForm and calls RunCopy, which detects the source disk and hands SourceProgress and
 * DestProgress to its CopyTo. A stop travels through modalResult_: the button or a LongOperation
 * request sets mrCancel, and the next report returns false. The running_ flag decides whether the
 * button merely records that stop or also hides the window.
 */
#include "disk_dialogs/copy_disk_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "disk/disk.h"
#include "disk_dialogs/insert_disk_dialog.h"
#include "disk/disk_questions.h"
#include "disk_dialogs/drive_fields.h"
#include "fileops/help_topics.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/long_operation.h"
#include "platform/vcl/look.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

// Both pointers turn null when their form is destroyed. DiskProgForm must exist by the time OK is
// pressed in the copy dialog, which uses it directly.
QPointer<TCopyDiskForm> CopyDiskForm;
QPointer<TDiskProgForm> DiskProgForm;

namespace {

QProgressBar* Gauge(QWidget* parent, const char* name, int top) {
  auto* g = new QProgressBar(parent);
  g->setObjectName(name);
  g->setRange(0, 100);
  g->setValue(0);
  g->setGeometry(16, top, 280, 20);
  return g;
}

QLabel* Label(QWidget* parent, const QString& text, int left, int top, int width) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(left, top, width, 16);
  return l;
}

}  // namespace

TDiskProgForm::TDiskProgForm(QWidget* parent)
    // No close box: the button stops the copy and, after it, closes.
    : vcl::Form(parent, "DiskProgForm", "Copying Disk", {312, 186}, Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  StatusLabel = Label(this, "", 16, 10, 280);
  QFont bold = StatusLabel->font();
  bold.setBold(true);
  StatusLabel->setFont(bold);
  SourceLabel = Label(this, "Source Drive ", 16, 36, 110);
  TargetLabel = Label(this, "Destination Drive ", 16, 88, 110);
  // The drive and track follow the wider caption, up to the gauges' right edge.
  const int captions =
      std::max(vcl::FitSize(*SourceLabel, {110, 16}).width(), vcl::FitSize(*TargetLabel, {110, 16}).width());
  SourceLabel->setFixedWidth(captions);
  TargetLabel->setFixedWidth(captions);
  // With captions 110 wide this starts at 130 and is 166 wide, so it ends at 296, the right edge
  // of a gauge at 16 that is 280 wide.
  SourceProgLabel = Label(this, "", 20 + captions, 36, 276 - captions);
  SourceGauge = Gauge(this, "SourceGauge", 56);
  TargetProgLabel = Label(this, "", 20 + captions, 88, 276 - captions);
  TargetGauge = Gauge(this, "TargetGauge", 108);
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {}, [this] { CancelBtnClick(); });
  const QSize button = ButtonSize({CancelBtn}, {74, 27});
  CancelBtn->setGeometry((width() - button.width()) / 2, 146, button.width(), button.height());
}

// Replaces the inherited handling, so Escape cannot hide the window while a copy is still
// reporting to it.
void TDiskProgForm::reject() { CancelBtnClick(); }

void TDiskProgForm::CancelBtnClick() {
  // During a copy the button asks for the stop; afterwards it closes.
  modalResult_ = vcl::mrCancel;
  if (!running_) hide();
}

bool TDiskProgForm::Report(QLabel* label, QProgressBar* gauge, const std::string& drive, std::uint16_t percent,
                           std::uint16_t track) {
  label->setText(vcl::ToQ(drive + "  Track " + std::to_string(track)));
  gauge->setValue(percent);
  // The copy runs inside RunCopy's call, so the window repaints and the button's click arrives
  // only when messages are handled here. The result is tested afterwards so that a click handled
  // in this call already stops the copy in this report.
  vcl::Application::ProcessMessages();
  // A stop asked from outside the window is stored like a click on the button, so later reports
  // also return false.
  if (vcl::LongOperation::StopRequested()) modalResult_ = vcl::mrCancel;
  return modalResult_ != vcl::mrCancel;
}

bool TDiskProgForm::SourceProgress(std::uint16_t Percent, std::uint16_t Track) {
  return Report(SourceProgLabel, SourceGauge, SourceText, Percent, Track);
}

bool TDiskProgForm::DestProgress(std::uint16_t Percent, std::uint16_t Track) {
  return Report(TargetProgLabel, TargetGauge, DestText, Percent, Track);
}

// Runs the whole copy before returning; the window stays usable because each progress report
// handles pending messages. The window is left showing the outcome, with its button turned into
// Close.
void RunCopy(TDiskProgForm& form) {
  // The main window waits for the copy before it closes (a close request stops it).
  const vcl::LongOperation operation("disk copy");
  form.CancelBtn->setText("Cancel");
  form.StatusLabel->setText("");
  // Clears the mrCancel left by an earlier run, including the one set by closing the window, which
  // would otherwise stop this copy at its first report.
  form.modalResult_ = vcl::mrOk;
  form.running_ = true;
  // These reports put both gauges back to zero. Their answers can be ignored, since a stop asked
  // here stays in modalResult_ and the first report from CopyTo returns false.
  form.SourceProgress(0, 0);
  form.DestProgress(0, 0);
  const std::uint8_t source = std::uint8_t(std::max(0, drive_fields::DriveOfText(form.SourceText)));
  const std::uint8_t destination = std::uint8_t(std::max(0, drive_fields::DriveOfText(form.DestText)));
  // A single drive has to hold both disks in turn, so only the source is asked for at first.
  if (source == destination)
    DiskInsertPrompt("Insert Source Disk", vcl::mbOK, source);
  else
    DiskInsertPrompt("Insert Source and Destination Disks", vcl::mbOK, source);
  bool ok = false;
  std::unique_ptr<TDisk> disk;
  // A null result and an exception from DetectDisk are treated alike: the user may retry as often
  // as needed, and any other answer leaves the loop with no disk.
  for (;;) {
    try {
      disk = DetectDisk(source);
    } catch (const std::exception&) {
      disk.reset();
    }
    if (disk) break;
    if (DiskMessage("Could not read source disk.  Make sure disk is in drive and is not damaged.", vcl::mtError,
                        vcl::mbRetryCancel) != vcl::mrRetry)
      break;
  }
  if (disk) {
    form.StatusLabel->setText("Copying...");
    ok = disk->CopyTo(
        destination, [&](std::uint16_t p, std::uint16_t t) { return form.SourceProgress(p, t); },
        [&](std::uint16_t p, std::uint16_t t) { return form.DestProgress(p, t); });
  } else {
    DiskMessage("Unknown Source Disk Type", vcl::mtError, vcl::mbOK);
  }
  disk.reset();
  // Cleared before the button becomes Close, because from here on a click must hide the window.
  form.running_ = false;
  form.StatusLabel->setText(ok ? "Finished: Disk Copy Successful" : "Finished: Disk Copy Unsuccessful");
  form.CancelBtn->setText("Close");
  // Called whatever the outcome, even when no source disk was recognised, provided a handler is
  // installed.
  if (DiskChanged) DiskChanged(destination);
}

TCopyDiskForm::TCopyDiskForm(QWidget* parent) : vcl::Form(parent, "CopyDiskForm", "Copy Disk", {}) {
  SourceCombo = drive_fields::AddField<QComboBox>(*this, "SourceCombo", "&Source Drive", 16, SourceLabel);
  TargetCombo = drive_fields::AddField<QComboBox>(*this, "TargetCombo", "&Destination Drive", 56, TargetLabel);
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {});
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { ShowHelpTopic(this, "copydisk"); });
  drive_fields::PlaceButtonColumn(*this, {OKBtn, CancelBtn, HelpBtn}, {262, 8}, {346, 110});
}

void TCopyDiskForm::FormShow() {
  // The drives as they are now (the lists keep the user's last choice).
  drive_fields::FillFloppyDrives(SourceCombo, "");
  drive_fields::FillFloppyDrives(TargetCombo, "");
}

void TCopyDiskForm::OKBtnClick() {
  hide();
  const std::string source = vcl::FromQ(SourceCombo->currentText()), target = vcl::FromQ(TargetCombo->currentText());
  // No floppy drive, nothing to copy.
  if (source.empty() || target.empty() ||
      DiskMessage("All data on destination drive will be overwritten.\rContinue?", vcl::mtWarning,
                      vcl::mbOKCancel) != vcl::mrOk) {
    vcl::SetModalResult(*this, vcl::mrCancel);
    return;
  }
  // RunCopy reads its drives from these two texts, so they must be set before it is called.
  DiskProgForm->SourceText = source;
  DiskProgForm->DestText = target;
  drive_fields::ShowProgressAboveQuestions(*DiskProgForm);
  DiskProgForm->raise();
  RunCopy(*DiskProgForm);
  // Means that the copy was run, not that it succeeded; the progress window's status line tells
  // the outcome.
  vcl::SetModalResult(*this, vcl::mrOk);
}
