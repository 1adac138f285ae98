// SPDX-License-Identifier: MIT
#include "support/NetNamespace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace netns {

namespace {

constexpr const char* TestVariable = "WV_NETNS_TEST";
constexpr const char* ReportVariable = "WV_NETNS_REPORT_FD";
constexpr int SetUpFailedStatus = 77;
constexpr unsigned ChildTimeLimitSeconds = 120;  // a hung child is killed by SIGALRM

std::string CurrentTestName() {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "." + test->name();
}

// Records travel from the child as four NUL-terminated fields: kind, file, line, message.
// Kinds: B (the body began inside), F (a failure), S (a skip).
void WriteRecord(int fd, char kind, const char* file, int line, const char* message) {
  std::string record(1, kind);
  record += '\0';
  record += (file ? file : "");
  record += '\0';
  record += std::to_string(line);
  record += '\0';
  record += message;
  record += '\0';
  [[maybe_unused]] const ssize_t written = write(fd, record.data(), record.size());
}

class ReportToParent final : public testing::EmptyTestEventListener {
 public:
  explicit ReportToParent(int fd) : fd_(fd) {}
  void OnTestPartResult(const testing::TestPartResult& result) override {
    WriteRecord(fd_, result.skipped() ? 'S' : 'F', result.file_name(), result.line_number(),
                result.message());
  }

 private:
  int fd_;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t length = read(fd, buffer, sizeof buffer);
    if (length > 0)
      text.append(buffer, static_cast<size_t>(length));
    else if (length == 0 || errno != EINTR)
      return text;
  }
}

struct ChildRecord {
  char kind;
  std::string file;
  int line;
  std::string message;
};

std::vector<ChildRecord> ParseRecords(const std::string& text) {
  std::vector<std::string> fields;
  std::istringstream stream(text);
  for (std::string field; std::getline(stream, field, '\0');) fields.push_back(field);
  std::vector<ChildRecord> records;
  for (size_t i = 0; i + 3 < fields.size(); i += 4)
    records.push_back(
        {fields[i][0], fields[i + 1], std::atoi(fields[i + 2].c_str()), fields[i + 3]});
  return records;
}

}  // namespace

bool InPrivateNetwork() {
  const char* test = std::getenv(TestVariable);
  const char* report = std::getenv(ReportVariable);
  if (!test || !report || CurrentTestName() != test) return false;
  static const bool reporting = [report] {
    const int fd = std::atoi(report);
    WriteRecord(fd, 'B', "", 0, "");
    testing::UnitTest::GetInstance()->listeners().Append(new ReportToParent(fd));
    return true;
  }();
  return reporting;
}

void RunInPrivateNetwork(const Options& options) {
  const std::string name = CurrentTestName();
  int setUp[2], report[2];
  ASSERT_EQ(pipe2(setUp, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);

  // Everything the child needs is made before fork: after it, only the namespace set-up runs.
  std::vector<std::string> strings{"/proc/self/exe", "--gtest_filter=" + name, "--gtest_brief=1",
                                   std::string(TestVariable) + "=" + name,
                                   std::string(ReportVariable) + "=" + std::to_string(report[1])};
  char* argv[] = {strings[0].data(), strings[1].data(), strings[2].data(), nullptr};
  std::vector<char*> envp{strings[3].data(), strings[4].data()};
  for (char** variable = environ; *variable; ++variable) envp.push_back(*variable);
  envp.push_back(nullptr);

  const pid_t child = fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    alarm(ChildTimeLimitSeconds);
    const std::string error = EnterPrivateNetwork(options);
    if (error.empty() && fcntl(report[1], F_SETFD, 0) == 0) execve(argv[0], argv, envp.data());
    const std::string why = error.empty() ? std::string("exec: ") + std::strerror(errno) : error;
    [[maybe_unused]] const ssize_t written = write(setUp[1], why.data(), why.size());
    _exit(SetUpFailedStatus);
  }
  close(setUp[1]);
  close(report[1]);
  const std::string setUpError = ReadAll(setUp[0]);
  const std::vector<ChildRecord> records = ParseRecords(ReadAll(report[0]));
  close(setUp[0]);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  if (!setUpError.empty()) GTEST_SKIP() << "no private network namespace: " << setUpError;
  bool began = false, failed = false;
  std::string skipped;
  for (const ChildRecord& record : records) {
    if (record.kind == 'B') began = true;
    if (record.kind == 'S') skipped = record.message;
    if (record.kind == 'F') {
      failed = true;
      ADD_FAILURE_AT(record.file.c_str(), record.line)
          << "in the private network: " << record.message;
    }
  }
  if (WIFSIGNALED(status))
    ADD_FAILURE() << "the test in the private network died of signal " << WTERMSIG(status)
                  << (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
  else if (!began)
    ADD_FAILURE() << "the test did not run in the private network";
  else if (WEXITSTATUS(status) != 0 && !failed)
    ADD_FAILURE() << "the test in the private network exited with " << WEXITSTATUS(status);
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace netns
