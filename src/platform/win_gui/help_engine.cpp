/*
 * Cuts one HTML help file into topics at its marker comments and shows them one at a time in a
 * single window kept for the whole process. WinHelp is the way in: it makes or reuses the window,
 * has Open load the file, and then carries out its command through ShowTopic or ShowSearch.
 * Buttons, links and keyword picks also end in ShowTopic, which looks keys up in the loaded file,
 * so Open must have succeeded first. The keyword list carries each topic's key in its rows, from
 * FillKeywords to ChooseKeyword.
 */
#include "platform/win_gui/help_engine.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/vcl/forms.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

namespace win {

namespace {

// The window deletes itself when closed; the QPointer then turns null by itself, so the next
// WinHelp call makes a new window instead of using a dead one.
QPointer<HelpViewer>& Viewer() {
  static QPointer<HelpViewer> viewer;
  return viewer;
}

// Tags inside the heading are dropped: "<h2>Moving <b>files</b></h2>" gives "Moving files".
// Without a heading the result is empty, and ShowTopic then titles the window "Help".
QString FirstHeading(const QString& html) {
  static const QRegularExpression heading("<h[1-3][^>]*>(.*?)</h[1-3]>",
                                          QRegularExpression::DotMatchesEverythingOption |
                                              QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tags("<[^>]*>");
  const QRegularExpressionMatch m = heading.match(html);
  return m.hasMatch() ? m.captured(1).remove(tags).trimmed() : QString();
}

}  // namespace

bool HelpFile::Load(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QString text = QString::fromUtf8(f.readAll());
  // Cleared only once the file is open, so a failed open leaves the earlier topics in place.
  topics_.clear();
  static const QRegularExpression styleRe("<style[^>]*>(.*?)</style>",
                                          QRegularExpression::DotMatchesEverythingOption |
                                              QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch style = styleRe.match(text);
  style_ = style.hasMatch() ? style.captured(1) : QString();
  // A key holds only letters, digits, "_" and "-". A marker with another character in its key does
  // not match, and its text stays part of the topic before it.
  static const QRegularExpression marker("<!--\\s*topic:\\s*([A-Za-z0-9_-]+)\\s*-->");
  static const QRegularExpression keyword("<!--\\s*keyword:\\s*(.*?)\\s*-->");
  QRegularExpressionMatchIterator it = marker.globalMatch(text);
  // Collected before cutting, because a topic ends where the next marker starts.
  std::vector<QRegularExpressionMatch> marks;
  while (it.hasNext()) marks.push_back(it.next());
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const qsizetype from = marks[i].capturedEnd();
    // With one marker ending at 120 and the next starting at 400, the topic is the 280 characters
    // from 120. The last topic runs to "</body>", or to the end of the text when that tag is
    // missing.
    qsizetype to = i + 1 < marks.size() ? marks[i + 1].capturedStart() : text.indexOf("</body>", from);
    if (to < 0) to = text.size();
    HelpTopic t;
    t.key = marks[i].captured(1);
    t.html = text.mid(from, to - from);
    t.title = FirstHeading(t.html);
    // Searched within the topic's own slice, so a keyword belongs to the marker before it; one
    // ahead of the first marker belongs to no topic.
    QRegularExpressionMatchIterator k = keyword.globalMatch(t.html);
    while (k.hasNext()) t.keywords << k.next().captured(1);
    topics_.push_back(std::move(t));
  }
  return !topics_.empty();
}

// The first of several topics with the same key wins. The pointer leads into topics_, so it must
// not be kept across another load.
const HelpTopic* HelpFile::Find(const QString& key) const {
  for (const HelpTopic& t : topics_)
    if (t.key.compare(key, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

std::vector<std::pair<QString, QString>> HelpFile::Keywords() const {
  std::vector<std::pair<QString, QString>> all;
  for (const HelpTopic& t : topics_)
    for (const QString& k : t.keywords) all.emplace_back(k, t.key);
  // Stable, so equal keywords keep the order of their topics in the file.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
  });
  return all;
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpViewer");
  setAttribute(Qt::WA_DeleteOnClose);
  resize(560, 460);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* buttons = new QHBoxLayout;
  auto* contents = new QPushButton("&Contents", this);
  auto* search = new QPushButton("&Search", this);
  backButton_ = new QPushButton("&Back", this);
  auto* howTo = new QPushButton("&How to Use Help", this);
  for (QPushButton* b : {contents, search, backButton_, howTo}) buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons);

  searchPane_ = new QWidget(this);
  auto* searchLayout = new QVBoxLayout(searchPane_);
  searchLayout->setContentsMargins(0, 0, 0, 0);
  auto* prompt = new QLabel("Type a &word, or select one from the list:", searchPane_);
  searchLayout->addWidget(prompt);
  searchEdit_ = new QLineEdit(searchPane_);
  // The label's "&" marks the Alt key that reaches the edit, not a letter to show.
  prompt->setBuddy(searchEdit_);
  keywordList_ = new QListWidget(searchPane_);
  auto* show = new QPushButton("&Show Topic", searchPane_);
  searchLayout->addWidget(searchEdit_);
  searchLayout->addWidget(keywordList_);
  searchLayout->addWidget(show, 0, Qt::AlignLeft);
  searchPane_->hide();
  layout->addWidget(searchPane_);

  browser_ = new QTextBrowser(this);
  // Clicks then arrive only through anchorClicked below; otherwise the browser would try to load
  // the link as a page itself.
  browser_->setOpenLinks(false);
  layout->addWidget(browser_, 1);

  connect(contents, &QPushButton::clicked, this, [this] { ShowTopic("contents"); });
  connect(search, &QPushButton::clicked, this, [this] { ShowSearch(QString()); });
  connect(backButton_, &QPushButton::clicked, this, [this] { Back(); });
  connect(howTo, &QPushButton::clicked, this, [this] { ShowTopic("howtouse"); });
  connect(searchEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { FillKeywords(t); });
  // With no row selected currentRow is -1 and the first row is taken; for an empty list
  // ChooseKeyword turns row 0 away.
  connect(searchEdit_, &QLineEdit::returnPressed, this, [this] { ChooseKeyword(std::max(0, keywordList_->currentRow())); });
  connect(keywordList_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { ChooseKeyword(keywordList_->row(item)); });
  connect(show, &QPushButton::clicked, this, [this] { ChooseKeyword(std::max(0, keywordList_->currentRow())); });
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    // A link such as "#move" shows the topic "move"; one with a scheme, such as a web address,
    // does nothing.
    if (url.scheme().isEmpty() && !url.fragment().isEmpty()) ShowTopic(url.fragment());
  });
}

// A file already loaded under the same name is not read again, which keeps the Back history
// between calls. A new one is loaded aside first, so a failure leaves the file and the history as
// they were.
bool HelpViewer::Open(const QString& fileName) {
  if (fileName == fileName_ && !file_.Topics().empty()) return true;
  HelpFile f;
  if (!f.Load(fileName)) return false;
  file_ = std::move(f);
  fileName_ = fileName;
  // The keys in the history belong to the file just replaced.
  history_.clear();
  current_.clear();
  return true;
}

bool HelpViewer::ShowTopic(const QString& key) {
  const HelpTopic* t = file_.Find(key);
  if (!t) return false;
  // Compared in the file's own spelling of the key, so asking for "MOVE" while "move" is shown
  // adds no step to the history.
  if (!current_.isEmpty() && current_ != t->key) history_ << current_;
  current_ = t->key;
  // The style sheet was cut off with the page's head, so it is put back around each topic.
  browser_->setHtml("<html><head><style>" + file_.Style() + "</style></head><body>" + t->html + "</body></html>");
  setWindowTitle(t->title.isEmpty() ? "Help" : t->title + " - Help");
  backButton_->setEnabled(!history_.isEmpty());
  // Since this hides the search pane, a caller wanting both must call ShowSearch last.
  searchPane_->hide();
  return true;
}

void HelpViewer::Back() {
  if (history_.isEmpty()) return;
  const QString previous = history_.takeLast();
  // Keeps ShowTopic from recording the page being left, which would make Back swap between two
  // pages. From "copy" with the history "contents, move", Back shows "move" and leaves "contents".
  current_.clear();
  ShowTopic(previous);
  backButton_->setEnabled(!history_.isEmpty());
}

void HelpViewer::ShowSearch(const QString& partial) {
  searchPane_->show();
  searchEdit_->setText(partial);
  // Called directly as well, because setText signals no change when the text is already the same,
  // as with the empty text at first.
  FillKeywords(partial);
  searchEdit_->setFocus();
}

// Asks about the pane's own state, so it counts as shown even while the window itself is not yet
// on the screen.
bool HelpViewer::SearchShown() const { return !searchPane_->isHidden(); }

// An empty start matches every keyword. The first match is selected, so Enter in the edit shows
// its topic.
void HelpViewer::FillKeywords(const QString& partial) {
  keywordList_->clear();
  for (const auto& [word, key] : file_.Keywords()) {
    if (!word.startsWith(partial, Qt::CaseInsensitive)) continue;
    auto* item = new QListWidgetItem(word, keywordList_);
    // The row keeps its topic's key, since the same word can be listed for several topics.
    item->setData(Qt::UserRole, key);
  }
  if (keywordList_->count() > 0) keywordList_->setCurrentRow(0);
}

QStringList HelpViewer::ListedKeywords() const {
  QStringList words;
  for (int i = 0; i < keywordList_->count(); ++i) words << keywordList_->item(i)->text();
  return words;
}

void HelpViewer::ChooseKeyword(int row) {
  if (row < 0 || row >= keywordList_->count()) return;
  ShowTopic(keywordList_->item(row)->data(Qt::UserRole).toString());
}

bool WinHelp(QWidget* owner, const std::string& helpFile, unsigned command, const std::string& key) {
  QPointer<HelpViewer>& viewer = Viewer();
  // Handled before a window is made, so quitting never opens one.
  if (command == HELP_QUIT) {
    if (viewer) viewer->close();
    return true;
  }
  if (!viewer) viewer = new HelpViewer(owner);
  if (!viewer->Open(vcl::ToQ(helpFile))) {
    // Closes the window whether it was just made or was showing another file.
    viewer->close();
    vcl::MessageDlg("Cannot open the help file " + helpFile + ".", vcl::mtError, vcl::mbOK, 0);
    return false;
  }
  const QString k = vcl::ToQ(key);
  switch (command) {
    case HELP_KEY:
      if (!viewer->ShowTopic(k)) viewer->ShowSearch(k);
      break;
    case HELP_PARTIALKEY:
      // Gives a new window a page below the search pane; it comes first because ShowTopic hides
      // that pane.
      if (viewer->CurrentTopic().isEmpty()) viewer->ShowTopic("contents");
      viewer->ShowSearch(k);
      break;
    case HELP_HELPONHELP: viewer->ShowTopic("howtouse"); break;
    // Takes HELP_CONTENTS and every command not named above, HELP_CONTEXT included; the key is not
    // used.
    default: viewer->ShowTopic("contents"); break;
  }
  // A new window opens in the middle of the screen; one already open stays
  // where the user put it.
  if (!viewer->isVisible()) vcl::CentreOnScreen(*viewer);
  viewer->show();
  // A reused window may lie behind others.
  viewer->raise();
  viewer->activateWindow();
  return true;
}

HelpViewer* ActiveHelpViewer() { return Viewer().data(); }

}  // namespace win
