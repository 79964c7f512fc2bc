#pragma once
// The browser control: one class over the engine's view with the operations and events the
// main window uses. Addresses are reported in their http://ebook/ form.

#include <QByteArray>
#include <QString>
#include <QWidget>

class QWebEnginePage;
class QWebEngineView;

namespace ebook {

class InternetSession;

// Commands of CommandStateChange.
inline constexpr int CSC_UPDATECOMMANDS = -1;
inline constexpr int CSC_NAVIGATEFORWARD = 1;
inline constexpr int CSC_NAVIGATEBACK = 2;

class TEmbeddedWB : public QWidget {
  Q_OBJECT

 public:
  // The page is made on the session's profile; the session must outlive this control.
  TEmbeddedWB(InternetSession& session, QWidget* parent = nullptr);
  ~TEmbeddedWB() override;

  // Loads an address as the engine reads it (a wide string).
  void Navigate(const QString& url);
  // Loads an address given as bytes: a file path (as the extracted page folder gives it) or an
  // address with a scheme.
  void Navigate2(const QByteArray& url);
  void Stop();
  // The address of the document on screen; empty before the first navigation.
  QString LocationURL() const;
  // True from a navigation's request until its document has finished loading.
  bool Busy() const { return busy_; }
  // Whether a document has been loaded (or is loading) in the control.
  bool HasDocument() const { return has_document_; }
  // Gives the page on screen the keyboard focus; nothing while no document is loaded.
  void UIActivate();

  QWebEngineView* view() const { return view_; }
  QWebEnginePage* page() const { return page_; }

 signals:
  void DocumentComplete(const QString& url);
  void CommandStateChange(int command, bool enable);

 private:
  void ReportHistoryState();

  QWebEngineView* view_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  bool busy_ = false;
  bool has_document_ = false;
};

}  // namespace ebook
