// Another program on the same desktop, for the real drag-and-drop tests:
//   xdnd_peer accept OUTFILE     a window that accepts file drops and writes
//                                each dropped file's path to OUTFILE
//   xdnd_peer source FILE...     a window that drags the files (text/uri-list)
//                                when the pointer is pressed and moved on it
// Both print "ready X Y W H" (the window's screen geometry) once shown.
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class AcceptWindow : public QWidget {
 public:
  explicit AcceptWindow(QString out) : out_(std::move(out)) { setAcceptDrops(true); }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    // Written aside and renamed, so a watcher never reads half a list.
    QFile f(out_ + ".part");
    if (f.open(QIODevice::WriteOnly)) {
      for (const QUrl& u : e->mimeData()->urls()) f.write((u.toLocalFile() + "\n").toUtf8());
      f.close();
      QFile::rename(out_ + ".part", out_);
    }
    e->acceptProposedAction();
    QTimer::singleShot(200, qApp, &QApplication::quit);
  }

 private:
  QString out_;
};

class SourceWindow : public QWidget {
 public:
  explicit SourceWindow(QList<QUrl> urls) : urls_(std::move(urls)) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override { press_ = e->position().toPoint(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton) || (e->position().toPoint() - press_).manhattanLength() < 4) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls(urls_);
    drag->setMimeData(mime);
    const Qt::DropAction a = drag->exec(Qt::CopyAction);
    std::printf("dropped %d\n", int(a));
    std::fflush(stdout);
    QTimer::singleShot(200, qApp, &QApplication::quit);
  }

 private:
  QList<QUrl> urls_;
  QPoint press_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  const QString mode = argv[1];
  QWidget* w = nullptr;
  if (mode == "accept") {
    w = new AcceptWindow(argv[2]);
  } else if (mode == "source") {
    QList<QUrl> urls;
    for (int i = 2; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    w = new SourceWindow(urls);
  } else {
    return 2;
  }
  w->setWindowTitle("xdnd-peer");
  w->setGeometry(700, 100, 300, 200);
  w->show();
  QTimer::singleShot(300, [w] {
    const QRect g = w->geometry();
    std::printf("ready %d %d %d %d\n", g.x(), g.y(), g.width(), g.height());
    std::fflush(stdout);
  });
  QTimer::singleShot(60000, &app, &QApplication::quit);  // never outlive a stuck test
  return app.exec();
}
