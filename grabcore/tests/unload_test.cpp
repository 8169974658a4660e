// Processes that grab through libGrabcore.so and end without tidying up:
// the library's unload must be clean whichever static objects have already
// been destroyed, for a linked and for a loaded library, also when the
// library was unloaded first.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;
};

// Runs the program with a runtime folder of its own (the cross-process
// board locks live there) and answers its exit code; a signal counts as
// 128 + n.
int RunProgram(const char* name, const std::string& program, const std::vector<std::string>& arguments) {
  const char* base = getenv("VORN_RUNTIME_DIR");
  const std::string runtime = std::string(base ? base : "/tmp") + "/" + name;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("VORN_RUNTIME_DIR", runtime.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Unload : public ::testing::TestWithParam<Case> {};

TEST_P(Unload, ProcessThatGrabsEndsCleanly) {
  const Case& c = GetParam();
  EXPECT_EQ(RunProgram(c.name, c.program, c.arguments), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Grabcore, Unload,
    ::testing::Values(Case{"linked_board_left_open", UNLOAD_HOST_LINKED, {}},
                      Case{"linked_board_closed", UNLOAD_HOST_LINKED, {"close"}},
                      Case{"loaded_board_left_open", UNLOAD_HOST_LOADED, {}},
                      Case{"loaded_board_closed", UNLOAD_HOST_LOADED, {"close"}},
                      Case{"loaded_then_dlclose_board_left_open", UNLOAD_HOST_LOADED, {"dlclose"}},
                      Case{"loaded_board_closed_then_dlclose", UNLOAD_HOST_LOADED, {"close", "dlclose"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
