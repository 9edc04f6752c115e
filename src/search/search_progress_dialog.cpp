#include "search/search_progress_dialog.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "fileops/help_topics.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/long_operation.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "search/found_list_model.h"

QPointer<TSearchProgForm> SearchProgForm;

namespace {
// The labels and the list are brought up to date at most this often
// (milliseconds) while a search runs; a Cancel is seen at the same points.
constexpr int kFlushInterval = 15;

// A label's text ended with "…" where it is wider than the label (a path
// keeps its start and its last directory), the whole text in its tooltip.
void SetElided(QLabel* label, const std::string& text, Qt::TextElideMode mode) {
  const QString full = vcl::ToQ(text);
  const QString shown = label->fontMetrics().elidedText(full, mode, label->width());
  label->setText(shown);
  label->setToolTip(shown == full ? QString() : full);
}

std::string FoundCount(int count) {
  if (count == 0) return "no files found";
  return std::to_string(count) + (count == 1 ? " file found" : " files found");
}
}  // namespace

TSearchProgForm::TSearchProgForm(QWidget* parent)
    // A sizeable frame with a caption only: no system menu, no close box.
    : vcl::Form(parent, "SearchProgForm", "Search Results", {}, Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);  // unlike the other forms, it can be sized
  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->setGeometry(8, 8, 400, 16);
  DirLabel = new QLabel(this);
  DirLabel->setObjectName("DirLabel");
  DirLabel->setGeometry(8, 28, 400, 16);
  found_ = new TFoundListModel(this);
  FoundListBox = new QListView(this);
  FoundListBox->setObjectName("FoundListBox");
  FoundListBox->setModel(found_);
  FoundListBox->setUniformItemSizes(true);
  FoundListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  FoundListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A long path keeps its beginning and its file name in view.
  FoundListBox->setTextElideMode(Qt::ElideMiddle);
  FoundListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FoundListBox->move(8, 50);
  OKBtn = AddButton(vcl::ButtonKind::OK, {}, [this] { OKBtnClick(); });
  OKBtn->setObjectName("OKBtn");
  CancelBtn = AddButton(vcl::ButtonKind::Cancel, {}, [this] { CancelBtnClick(); });
  CancelBtn->setObjectName("CancelBtn");
  HelpBtn = AddButton(vcl::ButtonKind::Help, {}, [this] { HelpBtnClick(); });
  HelpBtn->setObjectName("HelpBtn");
  // FormResize keeps them at the bottom right.
  PlaceButtons({OKBtn, CancelBtn, HelpBtn}, {}, {75, 27}, {});
  connect(FoundListBox, &QListView::doubleClicked, this, Guard([this] { FoundListBoxDblClick(); }));
  resize(416, 317);
  FormResize();
}

void TSearchProgForm::showEvent(QShowEvent* event) {
  vcl::Form::showEvent(event);
  if (event->spontaneous()) return;
  // A window put on the screen searches once the event loop runs; a
  // scripted one (never shown) searches when its script activates it.
  if (isVisible()) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TSearchProgForm::changeEvent(QEvent* event) {
  vcl::Form::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && searchPending_)
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TSearchProgForm::FormShow() {
  found_->Clear();
  batch_.clear();
  pendingResult_ = 0;
  searchPending_ = true;
}

void TSearchProgForm::FormActivate() {
  if (!searchPending_ || running_) return;
  searchPending_ = false;
  running_ = true;
  sinceFlush_.invalidate();  // the first point lets the status text through
  // While the walk runs the main window may not close: a close request asks
  // the search to stop, and the close follows once it has.
  const vcl::LongOperation operation("search");
  try {
    RunSearch(StartDir, SearchName, GrepString);
  } catch (const std::exception& e) {
    // The window stays with the results found so far; Cancel closes it.
    running_ = false;
    Flush();
    vcl::Application::HandleException(e);
  }
  running_ = false;
  Flush();
  if (pendingResult_ != 0) EndWith(pendingResult_);
}

void TSearchProgForm::EndWith(int result) {
  pendingResult_ = 0;
  vcl::SetModalResult(*this, result);
}

void TSearchProgForm::OKBtnClick() {
  if (running_)
    pendingResult_ = vcl::mrOk;
  else
    EndWith(vcl::mrOk);
}

void TSearchProgForm::CancelBtnClick() {
  Searching = false;
  if (running_)
    pendingResult_ = vcl::mrCancel;  // once the walk has unwound
  else
    EndWith(vcl::mrCancel);
}

void TSearchProgForm::reject() { CancelBtnClick(); }

void TSearchProgForm::FoundListBoxDblClick() { OKBtnClick(); }

void TSearchProgForm::HelpBtnClick() { ShowHelpTopic(this, "search"); }

int TSearchProgForm::ItemIndex() const {
  const QModelIndex current = FoundListBox->currentIndex();
  return current.isValid() ? current.row() : -1;
}

std::string TSearchProgForm::SelectedResult() const {
  const int row = ItemIndex();
  return row >= 0 && row < found_->Count() ? found_->Line(row) : std::string();
}

void TSearchProgForm::resizeEvent(QResizeEvent* event) {
  vcl::Form::resizeEvent(event);
  FormResize();
}

void TSearchProgForm::FormResize() {
  // The outer size stays at least 300 x 200: the frame's share is taken off.
  const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
  const QSize least(std::max(1, 300 - frame.width()), std::max(1, 200 - frame.height()));
  if (minimumSize() != least) setMinimumSize(least);
  if (width() < least.width() || height() < least.height()) {
    resize(std::max(width(), least.width()), std::max(height(), least.height()));
    return;
  }
  const int cw = width(), ch = height();
  HelpBtn->move(cw - HelpBtn->width() - 6, ch - HelpBtn->height() - 6);
  CancelBtn->move(HelpBtn->x() - CancelBtn->width() - 6, ch - CancelBtn->height() - 6);
  OKBtn->move(CancelBtn->x() - OKBtn->width() - 6, ch - OKBtn->height() - 6);
  FoundListBox->resize(cw - 2 * FoundListBox->x(), ch - FoundListBox->y() - OKBtn->height() - 22);
  for (QLabel* label : {StatusLabel, DirLabel}) label->resize(cw - 2 * label->x(), label->height());
  SetElided(StatusLabel, statusText_, Qt::ElideRight);
  SetElided(DirLabel, shownDirText_, Qt::ElideMiddle);
}

// ---- The engine's side ----------------------------------------------------------------------

void TSearchProgForm::SearchStarted() {
  OKBtn->setEnabled(false);
  HelpBtn->setEnabled(false);
}

void TSearchProgForm::ShowStatus(const std::string& text) {
  statusText_ = text;
  SetElided(StatusLabel, statusText_, Qt::ElideRight);
}

void TSearchProgForm::ShowDirectory(const std::string& text) {
  dirText_ = text;
  dirChanged_ = true;
}

void TSearchProgForm::AddResult(const std::string& path) { batch_.push_back(path); }

void TSearchProgForm::ProcessMessages() {
  if (sinceFlush_.isValid() && sinceFlush_.elapsed() < kFlushInterval) return;
  Flush();
  vcl::Application::ProcessMessages();
  if (vcl::LongOperation::StopRequested() && Searching) CancelBtnClick();
  sinceFlush_.start();
}

void TSearchProgForm::Flush() {
  found_->Append(batch_);
  if (dirChanged_) {
    shownDirText_ = dirText_;
    SetElided(DirLabel, shownDirText_, Qt::ElideMiddle);
    dirChanged_ = false;
  }
}

void TSearchProgForm::SearchFinished(bool anyResult) {
  Flush();
  // The completion text says how many were found, a search that stopped
  // on Cancel included.
  ShowStatus(statusText_ + "; " + FoundCount(found_->Count()));
  if (anyResult) {
    OKBtn->setEnabled(true);
    FoundListBox->setCurrentIndex(found_->index(0, 0));
  }
  HelpBtn->setEnabled(true);
}
