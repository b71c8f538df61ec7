// Many copies of the program posting a note in the same directory at the same
// moment: every note is saved under a name of its own, none replaces another.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/device/console.h"
#include "console/device/program_end.h"
#include "console/files/file_services.h"
#include "host/posix_file_system.h"
#include "notes/composer.h"
#include "notes/note_file.h"
#include "support/file_test_support.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TemporaryDirectory;

constexpr int kWriters = 20;

std::string WriterText(int writer) { return "writer " + std::to_string(writer); }

// One copy: waits at the start line until every copy is ready, then types its
// text into the composer and saves it with ESC. 0 when the note was saved.
[[noreturn]] void PostNoteInChild(int writer, int start_line) {
  char go = 0;
  const bool started = ::read(start_line, &go, 1) == 0;  // the parent closes the line to start all at once
  int status = started ? 0 : 3;
  if (started) {
    testing::TestHost host;
    Console console(host);
    FileErrorState errors;
    FileServices files(errors, ThisSystemsFiles());
    std::int16_t box_color = 0x1B;
    std::int16_t key_color = 0x4F;
    // After the composer has emptied the keyboard buffer.
    for (char c : WriterText(writer)) host.AddKeyAt(host.Now() + 1ms, CharacterKey(static_cast<std::uint8_t>(c)));
    host.AddKeyAt(host.Now() + 2ms, CharacterKey(27));
    try {
      ComposeNote(console, files, box_color, key_color);
    } catch (const ProgramEnd& end) {
      status = end.exit_status;
    } catch (...) {
      status = 4;
    }
  }
  ::_exit(status);
}

std::string TrimmedRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

TEST(ConcurrentSaveTest, TwentyCopiesSavingAtOnceGiveTwentyNotes) {
  TemporaryDirectory directory;
  int start_line[2];
  ASSERT_EQ(::pipe(start_line), 0);
  std::vector<pid_t> children;
  for (int writer = 1; writer <= kWriters; ++writer) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start_line[1]);
      PostNoteInChild(writer, start_line[0]);
    }
    children.push_back(child);
  }
  ::close(start_line[0]);
  ::close(start_line[1]);  // go
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  std::map<std::string, int> writers_found;  // text of line 1 -> how many notes hold it
  int notes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(name.starts_with("note") && name.ends_with(".jbx")) << name;
    ++notes;
    EXPECT_EQ(entry.file_size(), static_cast<std::uintmax_t>(kNoteFileSize)) << name;
    const std::string content = testing::ReadBytes(name);
    ++writers_found[TrimmedRight(NoteLineText(content, 1))];
  }
  EXPECT_EQ(notes, kWriters);
  for (int writer = 1; writer <= kWriters; ++writer) {
    EXPECT_EQ(writers_found[WriterText(writer)], 1) << WriterText(writer);
  }
}

}  // namespace
}  // namespace jotbox
