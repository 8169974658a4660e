// Processes that grab through libGrabcore.so and end without tidying up:
// the library's unload must be clean on every board family whichever static
// objects have already been destroyed, for a linked and for a loaded
// library, also when the library was unloaded first.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "family_boards.h"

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

class Unload : public ::testing::TestWithParam<std::tuple<familyboards::Family, Case>> {};

TEST_P(Unload, ProcessThatGrabsEndsCleanly) {
  const auto& [family, c] = GetParam();
  std::vector<std::string> arguments{family.boardNamePrefix};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const std::string name = std::string(family.name) + "_" + c.name;
  EXPECT_EQ(RunProgram(name.c_str(), c.program, arguments), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Grabcore, Unload,
    ::testing::Combine(::testing::ValuesIn(familyboards::kFamilies), ::testing::Values(Case{"linked_board_left_open", UNLOAD_HOST_LINKED, {}},
                      Case{"linked_board_closed", UNLOAD_HOST_LINKED, {"close"}},
                      Case{"loaded_board_left_open", UNLOAD_HOST_LOADED, {}},
                      Case{"loaded_board_closed", UNLOAD_HOST_LOADED, {"close"}},
                      Case{"loaded_then_dlclose_board_left_open", UNLOAD_HOST_LOADED, {"dlclose"}},
                      Case{"loaded_board_closed_then_dlclose", UNLOAD_HOST_LOADED, {"close", "dlclose"}})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
