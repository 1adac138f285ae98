// SPDX-License-Identifier: MIT
// A form's close handler: one handler per form, run when the form is asked to close, before the
// form's own closeEvent. It decides what becomes of the form through Action.
#pragma once

#include "core/Event.h"

#include <cstdint>

class QWidget;

enum TCloseAction : uint8_t {
  caNone,      // the form stays open
  caHide,      // the form is hidden (Qt's own close)
  caFree,      // the form is hidden and then deleted
  caMinimize,  // the form stays open, minimized
};

using TCloseEvent = TEvent<TCloseAction& /*Action*/>;

// The form's close handler; none until one is set.
TCloseEvent FormCloseHandler(const QWidget* form);
// Runs from every close of the form, with the form as Sender and Action first caHide (caFree for
// a form that deletes itself on close). A handler that fails is reported, and the form stays.
void SetFormCloseHandler(QWidget* form, TCloseEvent handler);
