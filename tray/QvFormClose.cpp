// SPDX-License-Identifier: MIT
#include "tray/QvFormClose.h"

#include "core/ErrorReport.h"

#include <QCloseEvent>
#include <QWidget>

#include <utility>

namespace {

// Watches its form's close events; a child of the form, so it goes with it.
class TFormCloseHook final : public QObject {
 public:
  explicit TFormCloseHook(QWidget* form) : QObject(form), FForm(form) {
    form->installEventFilter(this);
  }

  TCloseEvent OnClose;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != FForm || event->type() != QEvent::Close || !OnClose) return false;
    // Starts as caFree for a form that deletes itself on close, else caHide; the handler may
    // change it.
    TCloseAction action = FForm->testAttribute(Qt::WA_DeleteOnClose) ? caFree : caHide;
    bool handled = false;
    RunReported([&] {
      const TCloseEvent handler = OnClose;  // it may replace itself
      handler(FForm, action);
      handled = true;
    });
    // A handler that failed leaves handled false, so the close is cancelled and the form stays
    // open.
    if (!handled) action = caNone;
    return Apply(action, event);
  }

 private:
  // Whether the close stops here; otherwise the form's own closeEvent decides.
  bool Apply(TCloseAction action, QEvent* event) {
    // caHide and caFree return false so Qt's close goes on, caFree marking the form for deletion;
    // caMinimize and caNone ignore the event and stop it here.
    switch (action) {
      case caHide:
        return false;
      case caFree:
        FForm->setAttribute(Qt::WA_DeleteOnClose);
        return false;
      case caMinimize:
        FForm->showMinimized();
        break;
      case caNone:
        break;
    }
    event->ignore();
    return true;
  }

  QWidget* FForm;
};

// Returns the first hook among the form's children; there is at most one, since
// SetFormCloseHandler reuses it.
TFormCloseHook* FindHook(const QWidget* form) {
  for (QObject* child : form->children())
    if (auto* hook = dynamic_cast<TFormCloseHook*>(child)) return hook;
  return nullptr;
}

}  // namespace

TCloseEvent FormCloseHandler(const QWidget* form) {
  const TFormCloseHook* hook = FindHook(form);
  return hook ? hook->OnClose : TCloseEvent();
}

void SetFormCloseHandler(QWidget* form, TCloseEvent handler) {
  TFormCloseHook* hook = FindHook(form);
  // The hook is made on the first set only; later calls replace its handler.
  if (!hook) hook = new TFormCloseHook(form);
  hook->OnClose = std::move(handler);
}
