// SPDX-License-Identifier: MIT
// The one exception hierarchy: a base carrying one message, and the framework's own kinds.
#pragma once

#include <QString>

#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
  const QString& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  QString message_;
  QByteArray utf8_;
};

// Misuse of a component (the framework's invalid-operation error).
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened, told apart from one that opens but cannot be read.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};
