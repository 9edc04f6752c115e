#pragma once
#include <QLabel>
#include <QString>

namespace vcl {

// A label that shows a path in the width it is given: a path too long for
// it is cut in the middle ("C:\home\…\projects"), so the drive and the last
// directories stay readable, and the whole path is its tooltip.
class PathLabel : public QLabel {
  Q_OBJECT
 public:
  explicit PathLabel(QWidget* parent = nullptr);

  void SetPath(const QString& path);
  // The whole path, as set (text() is what is shown).
  const QString& Path() const { return path_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Elide();

  QString path_;
};

}  // namespace vcl
