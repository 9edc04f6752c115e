/*
 * Plays drags against real widgets by sending them hand-built Qt drag events, then checks which
 * DropTarget handlers ran and whether each event came back accepted. For the program's own drags,
 * Drag::Begin is answered by a script step that sends the events while Drag::Source is still set.
 * Drags from other programs are sent without a Begin, so no source widget is involved.
 */
#include "platform/vcl/drag_drop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "support/modal_script.h"

namespace {

// The payload is this process's id in decimal; the last test sends "1" under the same type to
// stand for another process. The caller owns the result.
QMimeData* OwnDragData() {
  auto* mime = new QMimeData;
  mime->setData(vcl::InternalDragMimeType(), QByteArray::number(QCoreApplication::applicationPid()));
  return mime;
}

// sendEvent handles the event before it returns, so isAccepted already holds the widget's answer.
// Any type but Drop and DragEnter goes out as a move.
bool Send(QWidget* w, QEvent::Type type, QPoint pos, const QMimeData* mime) {
  if (type == QEvent::Drop) {
    QDropEvent e(QPointF(pos), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
  }
  if (type == QEvent::DragEnter) {
    QDragEnterEvent e(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
  }
  QDragMoveEvent e(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
  return e.isAccepted();
}

struct Recorder {
  std::vector<std::string> events;
  // The handlers capture this, so the recorder must stay where it is for as long as the target
  // gets events.
  explicit Recorder(vcl::DropTarget& t) {
    // Accepts only in the left half: Accept is decided on every move.
    t.OnDragOver = [this](QWidget* src, int x, int, vcl::TDragState state, bool& accept) {
      events.push_back(std::string(state == vcl::dsDragEnter ? "enter" : state == vcl::dsDragMove ? "move" : "leave") +
                       (src ? "" : "(no source)"));
      // With the positions used below, 10 and 20 are accepted and 70 is refused.
      accept = x < 50;
    };
    // Needs a drag with a source widget, since the name is read from src.
    t.OnDragDrop = [this](QWidget* src, int x, int) {
      events.push_back("drop from " + src->objectName().toStdString() + " at " + std::to_string(x));
    };
  }
};

TEST(DragDrop, TheControlUnderThePointerGetsDragOverAndDrop) {
  QWidget target, source;
  source.setObjectName("icon");
  vcl::DropTarget drop(&target);
  Recorder rec(drop);
  std::unique_ptr<QMimeData> mime(OwnDragData());
  hvtest::ModalScript script;
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.kind, vcl::ModalRequest::Drag);
    EXPECT_EQ(vcl::Drag::Source(), &source);
    EXPECT_TRUE(Send(&target, QEvent::DragEnter, {10, 5}, mime.get()));
    EXPECT_FALSE(Send(&target, QEvent::DragMove, {70, 5}, mime.get())) << "refused in the right half";
    EXPECT_TRUE(Send(&target, QEvent::DragMove, {20, 5}, mime.get()));
    EXPECT_TRUE(Send(&target, QEvent::Drop, {20, 5}, mime.get()));
    // The script says Nowhere, yet the first Begin below returns OnProgramControl: a drop taken by
    // a control outranks this answer. In the second drag the drop is refused, so Nowhere stands.
    return int(vcl::DragEnd::Nowhere);
  });
  script.Then([&](const vcl::ModalRequest&) {
    EXPECT_TRUE(Send(&target, QEvent::DragEnter, {10, 5}, mime.get()));
    EXPECT_FALSE(Send(&target, QEvent::DragMove, {70, 5}, mime.get()));
    EXPECT_FALSE(Send(&target, QEvent::Drop, {70, 5}, mime.get())) << "no drop where the last move refused";
    return int(vcl::DragEnd::Nowhere);
  });
  EXPECT_EQ(vcl::Drag::Begin(&source, {}), vcl::DragEnd::OnProgramControl);
  EXPECT_EQ(vcl::Drag::Source(), nullptr);
  EXPECT_EQ(vcl::Drag::Begin(&source, {}), vcl::DragEnd::Nowhere);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"enter", "move", "move", "drop from icon at 20", "enter", "move"}));
}

TEST(DragDrop, OtherProgramsFilesArriveAsHostPathsWhereWanted) {
  QWidget slot, other;
  vcl::DropTarget wants(&slot), refuses(&other);
  std::vector<std::string> got;
  wants.OnFilesDropped = [&](const std::vector<std::string>& paths, int, int) { got = paths; };
  QMimeData mime;
  // Only two of the three come through as paths: the web address names no local file and is left
  // out.
  mime.setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl("https://example.org/x"), QUrl::fromLocalFile("/tmp/dir")});
  EXPECT_TRUE(Send(&slot, QEvent::DragEnter, {1, 1}, &mime));
  EXPECT_FALSE(Send(&other, QEvent::DragEnter, {1, 1}, &mime));
  EXPECT_TRUE(Send(&slot, QEvent::Drop, {1, 1}, &mime));
  // The loop runs before the check, so the handler need not have been called inside the drop event
  // itself.
  QCoreApplication::processEvents();
  EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/dir"}));

  // Another process's icon drag is just a foreign drag here.
  QMimeData foreign;
  foreign.setData(vcl::InternalDragMimeType(), "1");
  EXPECT_FALSE(Send(&other, QEvent::DragEnter, {1, 1}, &foreign));
}

}  // namespace
