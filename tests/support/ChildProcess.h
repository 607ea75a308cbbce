#pragma once
// Runs one test of the running test binary in a child process, with extra
// environment variables: how a test checks what a second start of the
// program reads back from what a first one stored.

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace brio::testing {

// The child's exit code, or -1 when it could not start or did not exit normally.
inline int RunTestInChild(const std::string& testName, const std::vector<std::string>& extraEnvironment) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + testName;
  std::vector<std::string> vars = extraEnvironment;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (auto& v : vars) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(self.c_str()), filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace brio::testing
