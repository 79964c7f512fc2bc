#include "engine/key_filter.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

namespace ebook {

PageKeyFilter::PageKeyFilter(QWidget* view, HostHandles host_handles)
    : QObject(view), view_(view), host_handles_(std::move(host_handles)) {
  view_->installEventFilter(this);
  if (view_->focusProxy()) view_->focusProxy()->installEventFilter(this);
}

bool PageKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) child->installEventFilter(this);
    }
    return false;
  }
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // The keys held once this keystroke is made: the platform reports a modifier key's own press
  // without it and its release with it.
  Qt::KeyboardModifiers keys = key->modifiers();
  if (key->key() == Qt::Key_Control) keys.setFlag(Qt::ControlModifier, type != QEvent::KeyRelease);
  // A shortcut check taken here is left unaccepted, so the window's own shortcuts, if any, still
  // get the key.
  return host_handles_(keys);
}

}  // namespace ebook
