/*
 * Registers a notifier that queues the dispatch instead of running it inside the post, and does
 * nothing while no application object exists.
 */
#include "platform/vcl/window_message_pump.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/win/window_system.h"

namespace vcl {

void InstallWindowMessagePump() {
  win::SetPostedMessageNotifier([] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [] { win::DispatchPostedMessages(); }, Qt::QueuedConnection);
  });
}

}  // namespace vcl
