// A note that cannot be written in full: past the file size limit, or on a
// full file system. No partial note is left behind, and the note's text is on
// standard error when the program ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/device/program_end.h"
#include "support/file_test_support.h"
#include "support/pty_session.h"

namespace jotbox {
namespace {

namespace fs = std::filesystem;
using testing::JotBoxOptions;
using testing::PtyOptions;
using testing::PtySession;
using testing::TemporaryDirectory;
namespace marks = testing::marks;

constexpr std::string_view kNoteText = "remember the milk";
constexpr std::string_view kFillerName = "filler";

struct SaveAttempt {
  bool reached_composer = false;
  bool ended = false;
  int exit_status = -1;
  std::vector<std::string> files;  // in the directory afterwards
  std::string error_output;
};

std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// From the main screen: SPACE, the note's text, ESC to save it.
SaveAttempt PostNote(const PtyOptions& options) {
  SaveAttempt attempt;
  PtySession run(options);
  if (!run.ToMainScreen("save me")) return attempt;
  run.Type(" ");
  attempt.reached_composer = run.WaitForScreen(marks::kComposer);
  run.Type(kNoteText);
  run.WaitForScreen(kNoteText);
  run.PressEscape();
  attempt.ended = run.WaitForExit();
  attempt.exit_status = testing::ExitStatusOf(run.wait_status());
  attempt.files = FilesIn(options.working_directory);
  attempt.error_output = run.error_output();
  return attempt;
}

void ExpectNothingSavedAndTheTextKept(const SaveAttempt& attempt, const std::vector<std::string>& files_before) {
  ASSERT_TRUE(attempt.reached_composer);
  ASSERT_TRUE(attempt.ended) << "the program did not end";
  EXPECT_EQ(attempt.exit_status, kExitErrorStop);
  EXPECT_EQ(attempt.files, files_before) << "a partial note was left";
  EXPECT_NE(attempt.error_output.find(kNoteText), std::string::npos) << attempt.error_output;
  EXPECT_NE(attempt.error_output.find("note1.jbx"), std::string::npos) << attempt.error_output;
}

TEST(FailedSaveTest, PastTheFileSizeLimitNoPartialNoteIsLeft) {
  TemporaryDirectory directory;
  PtyOptions options = JotBoxOptions(directory.path());
  options.file_size_limit = 512;  // the note is 1042 bytes
  ExpectNothingSavedAndTheTextKept(PostNote(options), {});
}

// --- A full file system ---------------------------------------------------------------

// Fills the file system of the current directory to the last byte.
bool FillFileSystem() {
  const int fd = ::open(std::string(kFillerName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string block(4096, 'f');
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  const bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

std::string Serialise(const SaveAttempt& attempt) {
  std::ostringstream out;
  out << attempt.reached_composer << ' ' << attempt.ended << ' ' << attempt.exit_status << ' ' << attempt.files.size()
      << '\n';
  for (const std::string& name : attempt.files) out << name << '\n';
  out << attempt.error_output;
  return out.str();
}

SaveAttempt Deserialise(const std::string& text) {
  std::istringstream in(text);
  SaveAttempt attempt;
  std::size_t files = 0;
  in >> attempt.reached_composer >> attempt.ended >> attempt.exit_status >> files;
  in.ignore(1);
  for (std::size_t i = 0; i < files; ++i) {
    std::string name;
    std::getline(in, name);
    attempt.files.push_back(name);
  }
  attempt.error_output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return attempt;
}

constexpr std::string_view kSkipped = "skipped: ";

// In a mount namespace of its own, so that the small file system is seen by
// this child and the program only and goes away with them.
// Mount namespaces and tmpfs are Linux's.
std::string PostNoteOnAFullFileSystem(const std::string& directory) {
#if defined(CLONE_NEWNS) && defined(MS_PRIVATE)
  if (::unshare(CLONE_NEWNS) != 0) return std::string(kSkipped) + "no mount namespace: " + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=8k,mode=0777") != 0) {
    return std::string(kSkipped) + "cannot mount a small tmpfs: " + std::strerror(errno);
  }
  if (::chdir(directory.c_str()) != 0 || !FillFileSystem()) return std::string(kSkipped) + "cannot fill the tmpfs";
  return Serialise(PostNote(JotBoxOptions(directory)));
#else
  (void)directory;
  return std::string(kSkipped) + "this system has no mount namespaces";
#endif
}

TEST(FailedSaveTest, OnAFullFileSystemNoPartialNoteIsLeft) {
  TemporaryDirectory directory;
  const std::string report =
      testing::RunInChild([&] { return PostNoteOnAFullFileSystem(directory.path()); }, testing::Privileges::kKeep);
  if (report.starts_with(kSkipped)) GTEST_SKIP() << "a full file system needs mount rights; " << report;
  ExpectNothingSavedAndTheTextKept(Deserialise(report), {std::string(kFillerName)});
}

}  // namespace
}  // namespace jotbox
