// Note files that the composer did not write: each is shown, or refused with
// a message, or not listed at all; the browser never fails on one and always
// comes back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/device/console.h"
#include "console/files/file_services.h"
#include "host/posix_file_system.h"
#include "notes/browser.h"
#include "support/file_test_support.h"
#include "support/screen_marks.h"
#include "support/test_host.h"
#include "widgets/pick_list.h"

namespace jotbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TemporaryDirectory;
using testing::WriteBytes;

namespace marks = testing::marks;

// Keeps the text of every distinct screen the browser shows.
class ScreenLogHost : public testing::TestHost {
 public:
  // Compares the joined rows with the last stored screen only, so repeated frames of an unchanged
  // screen take one entry, while a screen that returns after another (list, note, list) is stored
  // again. The log therefore keeps the order in which screens appeared.
  void Present(const VideoMemory& video, const CursorState& cursor) override {
    TestHost::Present(video, cursor);
    std::string text;
    for (const std::string& row : testing::ScreenText(video)) text += row + "\n";
    if (screens_.empty() || screens_.back() != text) screens_.push_back(std::move(text));
  }
  // Looks through the whole log, not just the current screen. Rows are joined with newlines, so a
  // text that runs over from one row to the next is not found.
  bool Showed(std::string_view text) const {
    for (const std::string& screen : screens_) {
      if (screen.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string AllScreens() const {
    std::string all;
    for (const std::string& screen : screens_) all += screen + "----\n";
    return all;
  }

 private:
  std::vector<std::string> screens_;
};

// The test reads these from the marks on the logged screens: kShown needs the note view and no
// refusal, kRefused the reverse, and kNotListed the message that there are no notes.
enum class Outcome { kShown, kRefused, kNotListed };

// One case of the test: make sets up x.jbx before the browser starts, and before_view, where set,
// changes it once the browser is running.
struct OddFile {
  const char* name;
  std::function<void()> make;  // in the current directory
  Outcome outcome;
  // Runs just before ENTER reaches the list.
  std::function<void()> before_view;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const OddFile& file, std::ostream* out) { *out << file.name; }

// The fixed seed makes every run use the same bytes, so a failure can be repeated; a shorter
// result is the beginning of a longer one.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(5);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// Each case uses the name x.jbx, which the refusal check looks for. The sizes 65535 and 65536
// stand on either side of the loading limit: the first is shown, the second refused.
const OddFile kOddFiles[] = {
    {"Binary", [] { WriteBytes("x.jbx", RandomBytes(1042)); }, Outcome::kShown, nullptr},
    {"Empty", [] { WriteBytes("x.jbx", ""); }, Outcome::kRefused, nullptr},
    {"SixtyFourKiB", [] { WriteBytes("x.jbx", std::string(65536, 'a')); }, Outcome::kRefused, nullptr},
    {"LargestLoadable", [] { WriteBytes("x.jbx", RandomBytes(65535)); }, Outcome::kShown, nullptr},
    {"OneLongLine", [] { WriteBytes("x.jbx", std::string(65535, 'a')); }, Outcome::kShown, nullptr},
    {"CarriageReturnsOnly", [] { WriteBytes("x.jbx", std::string(3000, '\r')); }, Outcome::kShown, nullptr},
    {"LineFeedsOnly", [] { WriteBytes("x.jbx", std::string(3000, '\n')); }, Outcome::kShown, nullptr},
    {"SymbolicLinkToANote",
     [] {
       // The target lies in a subdirectory under another extension, so the link is the only x.jbx
       // there is and the list must come out empty.
       fs::create_directory("elsewhere");
       WriteBytes("elsewhere/real.txt", std::string(1040, 'n') + "\r\n");
       fs::create_symlink("elsewhere/real.txt", "x.jbx");
     },
     Outcome::kNotListed, nullptr},
    // A link put in a listed note's place is refused, never followed.
    {"SymbolicLinkSwappedInBeforeTheView",
     [] {
       fs::create_directory("elsewhere");
       WriteBytes("elsewhere/real.txt", std::string(1040, 'n') + "\r\n");
       // An ordinary file at first, so that the list takes it in; the link replaces it only when
       // ENTER is due.
       WriteBytes("x.jbx", std::string(1040, 'g') + "\r\n");
     },
     Outcome::kRefused,
     [] {
       // The file has to go first, since create_symlink fails on a name that exists.
       fs::remove("x.jbx");
       fs::create_symlink("elsewhere/real.txt", "x.jbx");
     }},
    {"DanglingSymbolicLink", [] { fs::create_symlink("nowhere.txt", "x.jbx"); }, Outcome::kNotListed, nullptr},
    {"Directory", [] { fs::create_directory("x.jbx"); }, Outcome::kNotListed, nullptr},
    // A note is opened for reading only: one without write bits, as on a
    // write-protected card, is shown like any other.
    {"ReadOnly",
     [] {
       WriteBytes("x.jbx", std::string(1040, 'r') + "\r\n");
       ::chmod("x.jbx", 0444);
     },
     Outcome::kShown, nullptr},
    {"RemovedBeforeTheView", [] { WriteBytes("x.jbx", std::string(1040, 'g') + "\r\n"); }, Outcome::kRefused,
     [] { fs::remove("x.jbx"); }},
};

class OddNoteFileTest : public ::testing::TestWithParam<OddFile> {};

TEST_P(OddNoteFileTest, IsShownOrRefusedAndTheBrowserComesBack) {
  const OddFile& file = GetParam();
  TemporaryDirectory directory;
  file.make();
  ScreenLogHost host;
  Console console(host);
  FileErrorState errors;
  FileServices files(errors, ThisSystemsFiles());
  PickListState pick_list;
  std::int16_t marquee = 0x1E, box = 0x1B, key_colour = 0x4F;
  // ENTER views the note, any key goes back, ESC leaves the list.
  const MonoTime start = host.Now();
  host.AddKeyAt(start + 1s, CharacterKey(13));
  host.AddKeyAt(start + 2s, CharacterKey('x'));
  host.AddKeyAt(start + 3s, CharacterKey(27));
  // Cases without a late change hold an empty std::function, which tests false here; calling it
  // would throw.
  if (file.before_view) host.At(start + 1s, file.before_view);

  ASSERT_NO_THROW(BrowseNotes(console, files, pick_list, marquee, box, key_colour)) << host.AllScreens();

  EXPECT_EQ(files.OpenHandleCount(), 0u);
  // By now the browser has returned and its screens are gone, so the log has to answer what was
  // shown on the way.
  const bool shown = host.Showed(marks::kNoteView);
  const bool refused = host.Showed(marks::kNoteRefused);
  switch (file.outcome) {
    case Outcome::kShown:
      EXPECT_TRUE(shown) << host.AllScreens();
      EXPECT_FALSE(refused) << host.AllScreens();
      break;
    case Outcome::kRefused:
      EXPECT_TRUE(refused) << host.AllScreens();
      EXPECT_FALSE(shown) << host.AllScreens();
      EXPECT_TRUE(host.Showed("x.jbx")) << "the message names the note";
      break;
    case Outcome::kNotListed: EXPECT_TRUE(host.Showed(marks::kNoNotes)) << host.AllScreens(); break;
  }
  // With a note in the list all three keys have a use: ENTER opens it, x leaves the view or the
  // refusal, ESC leaves the list. A key left over would mean the browser returned early. Unlisted
  // files are exempt, as there is no note to open.
  if (file.outcome != Outcome::kNotListed) {
    EXPECT_TRUE(host.Showed(marks::kNoteList));
    EXPECT_EQ(host.keys_pending(), 0u) << "every key of the script was read: the browser came back to the list";
  }
}

// The case names become part of the test names, so a new one must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, OddNoteFileTest, ::testing::ValuesIn(kOddFiles),
                         [](const ::testing::TestParamInfo<OddFile>& info) { return info.param.name; });

}  // namespace
}  // namespace jotbox
