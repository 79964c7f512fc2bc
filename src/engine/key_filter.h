#pragma once
// The keys on their way to the page. Each keystroke is offered to the host first, and so is the
// shortcut check that comes before it: the engine answers that check for its editing keys (select
// all, word steps, paste, undo...) by taking the key, and it acts on that answer with the next key
// that reaches it, so a keystroke the host takes must never be seen there either.

#include <functional>

#include <QObject>

class QWidget;

namespace ebook {

class PageKeyFilter : public QObject {
 public:
  // True when the host has handled the keystroke made with `keys` held: the page never sees it.
  using HostHandles = std::function<bool(Qt::KeyboardModifiers keys)>;

  // Watches the view's focus proxy, which comes with the first load and may be replaced, through
  // every widget the view adds.
  PageKeyFilter(QWidget* view, HostHandles host_handles);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* view_;
  HostHandles host_handles_;
};

}  // namespace ebook
