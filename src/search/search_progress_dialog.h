#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "search/search_engine.h"

class QLabel;
class QListView;
class QPushButton;
class TFoundListModel;

// The search results window: runs the search as soon as it is shown,
// shows its progress in two labels and its results in FoundListBox, and
// lets the user pick one. OK (or a double click on a line) ends it with
// the OK result and the selected line is the chosen result; Cancel stops a
// running search and then ends it with the Cancel result. While a search
// runs, OK and Help are disabled and a chosen end waits until the walk has
// unwound. The window cannot be closed from its frame; it can be sized, not
// below 300 x 200, with the buttons kept at the bottom right.
class TSearchProgForm : public vcl::Form, public TSearchEngine {
  Q_OBJECT
 public:
  explicit TSearchProgForm(QWidget* parent = nullptr);

  void FormShow() override;
  // Runs the search once per showing (the window has become active).
  void FormActivate();
  void OKBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();
  void FoundListBoxDblClick();
  void FormResize();

  // The selected line of FoundListBox: its row, -1 for none, and its path.
  int ItemIndex() const;
  std::string SelectedResult() const;
  TFoundListModel& FoundList() const { return *found_; }
  // True while RunSearch is on the stack.
  bool Running() const { return running_; }

  QLabel* StatusLabel;
  QLabel* DirLabel;
  QListView* FoundListBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void reject() override;  // Escape and the window manager's close act as Cancel

  void SearchStarted() override;
  void ShowStatus(const std::string& text) override;
  void ShowDirectory(const std::string& text) override;
  void AddResult(const std::string& path) override;
  void ProcessMessages() override;
  void SearchFinished(bool anyResult) override;

 private:
  void Flush();  // the waiting results and the directory label onto the screen
  void EndWith(int result);

  TFoundListModel* found_;
  std::vector<std::string> batch_;
  std::string statusText_;    // the status label's whole text
  std::string dirText_;       // the directory last reported
  std::string shownDirText_;  // the directory label's whole text
  bool dirChanged_ = false;
  bool searchPending_ = false;
  bool running_ = false;
  int pendingResult_ = 0;
  QElapsedTimer sinceFlush_;
};

// The program's one search results window.
// Cleared by itself when the window goes with its owner.
extern QPointer<TSearchProgForm> SearchProgForm;
