// SPDX-License-Identifier: MIT
#include "app/SvgPicture.h"

#include <QPainter>

SvgPicture::SvgPicture(QWidget* parent) : QWidget(parent) {}

// An equal source returns early without a reload. A failed load leaves HasPicture false, and the
// control paints nothing.
void SvgPicture::SetSource(const QString& source) {
  if (source == FSource) return;
  FSource = source;
  FRenderer.load(source);
  update();
}

// Without a valid picture it falls back to QWidget's own hint.
QSize SvgPicture::sizeHint() const {
  return HasPicture() ? FRenderer.defaultSize() : QWidget::sizeHint();
}

void SvgPicture::paintEvent(QPaintEvent*) {
  if (!HasPicture()) return;
  QPainter painter(this);
  FRenderer.render(&painter, rect());  // stretched: the picture fills the control
}
