#include "platform/message_boxes.h"

#include <cstdio>
#include <optional>

#include <QMessageBox>
#include <QTimer>

#include "platform/application_layer.h"
#include "platform/gated_box.h"
#include "platform/page_message_gate.h"

namespace ebook {
namespace {

constexpr int kAutoDismissMs = 1500;

std::optional<MessageBoxMode>& StoredMode() {
  static std::optional<MessageBoxMode> mode;
  return mode;
}

std::vector<ShownMessage>& Recorded() {
  static std::vector<ShownMessage> recorded;
  return recorded;
}

void Show(const QString& caption, const QString& text, bool error,
          PageMessageGate* gate = nullptr) {
  if (gate && gate->stopped()) return;
  const MessageBoxMode mode = CurrentMessageBoxMode();
  if (mode == MessageBoxMode::kRecord) {
    Recorded().push_back({caption, text, error});
    if (gate) gate->Shown(false);
    return;
  }
  if (mode != MessageBoxMode::kShow) {
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    if (mode == MessageBoxMode::kEcho) {
      if (gate) gate->Shown(false);
      return;
    }
  }
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                  QMessageBox::Ok);
  std::optional<GatedBox> gated;
  if (gate) gated.emplace(*gate, box);
  if (mode == MessageBoxMode::kAutoDismiss)
    QTimer::singleShot(kAutoDismissMs, &box, &QMessageBox::accept);
  box.exec();
}

}  // namespace

void SetMessageBoxMode(MessageBoxMode mode) {
  StoredMode() = mode;
}

MessageBoxMode CurrentMessageBoxMode() {
  if (StoredMode()) return *StoredMode();
  return HasDisplay() ? MessageBoxMode::kShow : MessageBoxMode::kEcho;
}

const std::vector<ShownMessage>& RecordedMessages() {
  return Recorded();
}
void ClearRecordedMessages() {
  Recorded().clear();
}

void ShowMessageBox(const QString& caption, const QString& text) {
  Show(caption, text, false);
}
void ShowPageMessageBox(const QString& caption, const QString& text, PageMessageGate& gate) {
  Show(caption, text, false, &gate);
}

void ShowErrorBox(const QString& caption, const QString& text) {
  Show(caption, text, true);
}

}  // namespace ebook
