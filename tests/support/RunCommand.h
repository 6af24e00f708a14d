// Runs a shell command as a separate process, in a folder of the test's own,
// and captures what it writes.
#ifndef TRACED_STRING_TESTS_RUNCOMMAND_H
#define TRACED_STRING_TESTS_RUNCOMMAND_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

struct CommandResult {
  int status = -1; ///< the exit status, or 128 + N for signal N
  std::string out; ///< standard output
  std::string err; ///< standard error
};

/// The whole content of a file; empty if there is none.
inline std::string fileContent(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

/// The file at \p path as the system resolves it: absolute, without links;
/// \p path itself when there is no such file.
inline std::string realPath(const std::string &path) {
  char *resolved = realpath(path.c_str(), nullptr);
  std::string result = resolved == nullptr ? path : resolved;
  std::free(resolved); // NOLINT(cppcoreguidelines-no-malloc)
  return result;
}

/// A folder of this test process's own, made under the test framework's
/// temporary folder (TEST_TMPDIR, or /tmp) with a name no other process
/// has, so that runs of the tests from two clones or two builds at once
/// never share one. It goes, with everything in it, when the process ends,
/// unless a test failed: then it is left for a person to look at.
inline const std::string &processDirectory() {
  struct Owned {
    std::string path = ::testing::TempDir() + "traced_string_tests.XXXXXX";
    pid_t owner = getpid(); ///< a forked child that exits leaves it alone
    Owned() {
      if (mkdtemp(path.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a folder " << path;
      }
    }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned() {
      if (getpid() == owner && ::testing::UnitTest::GetInstance()->Passed()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
    }
  };
  static const Owned owned;
  return owned.path;
}

/// An empty folder of the running GoogleTest case's own, in the process's
/// folder, named \p prefix and the case's name.
inline std::string freshDirectory(const std::string &prefix) {
  std::string directory =
      processDirectory() + "/" + prefix +
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  return directory;
}

/// Runs \p command with /bin/sh, standard input from /dev/null, and its
/// standard output and error in files under \p directory.
inline CommandResult runCommand(const std::string &command,
                                const std::string &directory) {
  const std::string out = directory + "/command.out";
  const std::string err = directory + "/command.err";
  const int raw = std::system(
      ("exec </dev/null >'" + out + "' 2>'" + err + "'; " + command).c_str());
  CommandResult result;
  if (WIFEXITED(raw)) {
    result.status = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    result.status = 128 + WTERMSIG(raw);
  }
  result.out = fileContent(out);
  result.err = fileContent(err);
  return result;
}

/// Where a run is saved as the viewer reads it back: the program's standard
/// output and its run records.
struct SavedRun {
  std::string out;
  std::string records;
};

/// Runs the shell command \p program with its run records on, saved afresh
/// as run.out and run.jsonl in \p directory; it must exit with status 0.
inline SavedRun saveRun(const std::string &program,
                        const std::string &directory) {
  SavedRun saved{directory + "/run.out", directory + "/run.jsonl"};
  std::remove(saved.records.c_str());
  EXPECT_EQ(runCommand("TRACED_STRING_EVENTS='" + saved.records + "' " +
                           program + " > '" + saved.out + "'",
                       directory)
                .status,
            0)
      << program;
  return saved;
}

#endif // TRACED_STRING_TESTS_RUNCOMMAND_H
