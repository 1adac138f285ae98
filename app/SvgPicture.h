// SPDX-License-Identifier: MIT
// A picture control that shows a vector picture stretched to its whole area, so the map keeps
// sharp edges at any window size and screen scale.
#pragma once

#include <QSvgRenderer>
#include <QWidget>

class SvgPicture : public QWidget {
  Q_OBJECT
  // Set from the form's layout file, e.g. a resource path ":/usa-map.svg".
  Q_PROPERTY(QString Source READ Source WRITE SetSource)

 public:
  explicit SvgPicture(QWidget* parent = nullptr);

  QString Source() const { return FSource; }
  void SetSource(const QString& source);
  bool HasPicture() const { return FRenderer.isValid(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString FSource;
  QSvgRenderer FRenderer;
};
