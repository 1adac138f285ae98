// SPDX-License-Identifier: MIT
// Writes several sizes of one picture into a single icon file.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Each image (at most 256 x 256) is stored as a 32-bit picture with alpha plus the 1-bit
// transparency mask that older readers use. Returns false when the file cannot be written.
bool WriteIcoFile(const QString& path, const QList<QImage>& images);
