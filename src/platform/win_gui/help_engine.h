#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QTextBrowser;
class QPushButton;

namespace win {

// WinHelp's commands.
enum : unsigned {
  HELP_CONTEXT = 0x0001,
  HELP_QUIT = 0x0002,
  HELP_CONTENTS = 0x0003,
  HELP_HELPONHELP = 0x0004,
  HELP_KEY = 0x0101,
  HELP_PARTIALKEY = 0x0105,
};

// One topic of a help file.
struct HelpTopic {
  QString key;            // the topic key ("move", "contents", ...)
  QString title;          // its first heading
  QString html;           // the topic's body
  QStringList keywords;   // what the keyword search lists for it
};

// A help file: an HTML file whose topics each begin with a marker comment
// <!-- topic: KEY --> and may name keywords with <!-- keyword: TEXT -->.
// The file stays a plain HTML page (each topic carries its own anchor).
// The topics "contents" and "howtouse" are the contents page and the page
// on using help.
class HelpFile {
 public:
  // Reads the file; false when it cannot be read or holds no topic.
  bool Load(const QString& fileName);
  const HelpTopic* Find(const QString& key) const;
  const std::vector<HelpTopic>& Topics() const { return topics_; }
  // Every keyword with the key of its topic, sorted without regard to case.
  std::vector<std::pair<QString, QString>> Keywords() const;
  const QString& Style() const { return style_; }

 private:
  std::vector<HelpTopic> topics_;
  QString style_;
};

// The help window: one topic at a time, Contents, Search, Back and How to
// Use Help buttons, and a keyword search pane.
class HelpViewer : public QWidget {
  Q_OBJECT
 public:
  explicit HelpViewer(QWidget* parent = nullptr);

  bool Open(const QString& fileName);
  const QString& FileName() const { return fileName_; }
  // Shows a topic by key; false (and nothing changes) when there is none.
  bool ShowTopic(const QString& key);
  // Opens the keyword search pane with the keywords starting with partial.
  void ShowSearch(const QString& partial);
  QString CurrentTopic() const { return current_; }
  bool SearchShown() const;
  // The keywords the search pane lists now.
  QStringList ListedKeywords() const;
  // Shows the topic of the keyword listed at row.
  void ChooseKeyword(int row);
  void Back();

 private:
  void FillKeywords(const QString& partial);

  HelpFile file_;
  QString fileName_;
  QString current_;
  QStringList history_;
  QTextBrowser* browser_ = nullptr;
  QWidget* searchPane_ = nullptr;
  QLineEdit* searchEdit_ = nullptr;
  QListWidget* keywordList_ = nullptr;
  QPushButton* backButton_ = nullptr;
};

// The help engine: opens (or reuses) the help window on helpFile and
// carries out the command: HELP_CONTENTS the contents page, HELP_KEY the
// topic of key (or the search pane when no topic has it), HELP_PARTIALKEY
// the search pane (with key as the start of the keyword), HELP_HELPONHELP
// the page on using help, HELP_QUIT closes the window. A help file that
// cannot be read is reported in an error box; false is returned.
bool WinHelp(QWidget* owner, const std::string& helpFile, unsigned command, const std::string& key = {});
// The open help window, if any.
HelpViewer* ActiveHelpViewer();

}  // namespace win
