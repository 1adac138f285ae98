// SPDX-License-Identifier: MIT
// A name server on a loopback address of a private network: it answers every question with
// "no such name", or holds the questions until the test releases them. It runs on the Qt event
// loop, so it answers while the test waits in that loop.
#pragma once

#include <QSocketNotifier>

#include <netinet/in.h>

#include <memory>
#include <string>
#include <vector>

class FakeDnsServer {
 public:
  // Listens on UDP port 53 of the address; IsListening() tells whether that worked.
  explicit FakeDnsServer(const std::string& address);
  ~FakeDnsServer();
  FakeDnsServer(const FakeDnsServer&) = delete;
  FakeDnsServer& operator=(const FakeDnsServer&) = delete;

  bool IsListening() const { return fd_ >= 0; }
  // Questions arriving from now on wait for AnswerHeld().
  void Hold() { holding_ = true; }
  // Answers the held questions and every later one at once.
  void AnswerHeld();
  int QuestionsSeen() const { return questions_; }

 private:
  struct Question {
    std::vector<uint8_t> bytes;
    sockaddr_in from;  // the asker
  };
  void Receive();
  void AnswerNoSuchName(const Question& question);

  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool holding_ = false;
  int questions_ = 0;
  std::vector<Question> held_;
};
