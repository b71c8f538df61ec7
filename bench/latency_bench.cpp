// Measures, through real pseudo-terminals and in one run, how long a typed key
// takes to appear on the screen and how long a paste that fills the composer
// takes to appear whole, for JOT-BOX's composer beside two references
// measured the same way: cat on a raw terminal (a process that reads a byte
// and writes it back: the pseudo-terminal's own floor) and nano typing into a
// new file. Each figure is also given as a ratio to the floor.
//
//   jotbox_latency_bench [--keys N] [--pastes N] [--program PATH] [--nano PATH] [--cat PATH]
//
// The keys go to the three programs in turn, one at a time: each is timed
// from its write to the read that brings its character back as text (escape
// sequences are not text), and the next is sent once the output has been
// quiet for a moment. A paste is sent in bracketed-paste form in one write
// and timed to its last character; a program that does not know the brackets
// takes the text as typed keys, which changes nothing in how it is measured.
// JOT-BOX's output for each paste is also looked at: drawn as one frame, all
// of the paste's text comes inside one synchronized update.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRows = 25;
constexpr int kColumns = 80;
// The composer's five lines of 39 characters.
constexpr std::size_t kComposerCells = 5 * 39;
constexpr auto kScreenTimeout = 10s;
constexpr auto kEchoTimeout = 2s;
// The output is taken as finished once it has been quiet this long.
constexpr auto kQuiet = 5ms;
// nano gets a new line now and then, so that it never scrolls a long line
// sideways (which would move text already shown instead of drawing it).
constexpr std::size_t kNanoLineLength = 60;
constexpr char kPasteEnd = 'Z';
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

// The text of a terminal's output with its escape sequences (CSI, OSC, DCS
// and the other strings, two- and three-byte escapes) and control bytes left
// out; bytes of UTF-8 glyphs stay as they are. Fed in chunks, it keeps its
// place inside a sequence split between two reads.
class PlainText {
 public:
  void Feed(std::string_view bytes) {
    for (const char c : bytes) Step(static_cast<unsigned char>(c));
  }
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  enum class State { kText, kEscape, kEscapeIntermediate, kCsi, kString, kStringEscape };

  void Step(unsigned char byte) {
    switch (state_) {
      case State::kText:
        if (byte == 0x1B) {
          state_ = State::kEscape;
        } else if (byte >= 0x20 && byte != 0x7F) {
          text_ += static_cast<char>(byte);
        }
        return;
      case State::kEscape:
        if (byte == '[') {
          state_ = State::kCsi;
        } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
          state_ = State::kString;
        } else if (byte >= 0x20 && byte <= 0x2F) {
          state_ = State::kEscapeIntermediate;
        } else {
          state_ = State::kText;
        }
        return;
      case State::kEscapeIntermediate:
        if (byte < 0x20 || byte > 0x2F) state_ = State::kText;
        return;
      case State::kCsi:
        if (byte >= 0x40 && byte <= 0x7E) state_ = State::kText;
        return;
      case State::kString:
        if (byte == 0x07) state_ = State::kText;
        if (byte == 0x1B) state_ = State::kStringEscape;
        return;
      case State::kStringEscape: state_ = byte == '\\' ? State::kText : State::kString; return;
    }
  }

  State state_ = State::kText;
  std::string text_;
};

// A program on the slave side of a pseudo-terminal of 80x25, TERM
// xterm-256color, in a folder of its own; killed when the session ends.
class Session {
 public:
  Session(const std::vector<std::string>& argv, const std::filesystem::path& folder, bool raw) {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    termios modes{};
    cfmakeraw(&modes);
    pid_ = forkpty(&master_, nullptr, raw ? &modes : nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      if (chdir(folder.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("NO_COLOR");
      execv(args[0], args.data());
      _exit(127);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
  }

  // Forgets the text read so far: what follows is what the next wait looks in.
  void Mark() {
    plain_.Clear();
    output_.clear();
  }

  // The bytes read since the mark.
  const std::string& output() const { return output_; }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error("write to the pseudo-terminal failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads until the text since the mark holds the wanted text; the time of
  // the read that completed it, or nothing when the timeout came first.
  std::optional<Clock::time_point> WaitForText(std::string_view wanted, Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (plain_.text().find(wanted) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left < 0ms || !ReadSome(static_cast<int>(left.count()) + 1)) return std::nullopt;
    }
    return Clock::now();
  }

  // Reads until the output has been quiet for the given time.
  void Settle(std::chrono::milliseconds quiet) {
    while (ReadSome(static_cast<int>(quiet.count()))) {
    }
  }

 private:
  // One read within the timeout in milliseconds; false when nothing came.
  bool ReadSome(int timeout_ms) {
    pollfd watched{master_, POLLIN, 0};
    const int ready = poll(&watched, 1, timeout_ms);
    if (ready <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    const std::string_view bytes(buffer, static_cast<std::size_t>(n));
    plain_.Feed(bytes);
    output_.append(bytes);
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  PlainText plain_;
  std::string output_;
};

// A folder of its own for each program, removed at the end.
class Folder {
 public:
  explicit Folder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void Expect(std::optional<Clock::time_point> arrived, const std::string& what) {
  if (!arrived) throw std::runtime_error("timed out waiting for " + what);
}

// From the main screen, SPACE opens a new, empty composer, ready for keys.
void ComposerFromMainScreen(Session& jotbox) {
  jotbox.Settle(50ms);
  jotbox.Mark();
  jotbox.Send(" ");
  Expect(jotbox.WaitForText("Post Your Note", kScreenTimeout), "the composer");
  jotbox.Settle(100ms);
}

// The program through its splash and title screen to the composer, ready for keys.
void OpenComposer(Session& jotbox) {
  jotbox.Settle(300ms);  // the splash, which waits for a key
  jotbox.Mark();
  jotbox.Send("x");  // skips the splash
  Expect(jotbox.WaitForText("Type in the", kScreenTimeout), "the title screen");
  jotbox.Mark();
  jotbox.Send("latency\r");
  Expect(jotbox.WaitForText("Post Note", kScreenTimeout), "the main screen");
  ComposerFromMainScreen(jotbox);
}

// ESC saves the note, and a new composer opens.
void ReopenComposer(Session& jotbox) {
  jotbox.Mark();
  jotbox.Send("\x1b");
  Expect(jotbox.WaitForText("Post Note", kScreenTimeout), "the main screen after saving");
  ComposerFromMainScreen(jotbox);
}

void NewNanoLine(Session& nano) {
  nano.Send("\r");
  nano.Settle(20ms);
}

// The time from sending the bytes to the read that brings back the wanted text.
double TimeToText(Session& session, std::string_view bytes, std::string_view wanted, const std::string& what) {
  session.Mark();
  const Clock::time_point sent = Clock::now();
  session.Send(bytes);
  const std::optional<Clock::time_point> arrived = session.WaitForText(wanted, kEchoTimeout);
  Expect(arrived, what);
  session.Settle(kQuiet);
  return std::chrono::duration<double, std::milli>(*arrived - sent).count();
}

// Letters in an order in which no cell of the composer's ring of 195 cells is
// typed over with the letter it already holds (195 is 13 more than a
// multiple of 26), so that every key changes the screen.
char LetterFor(std::size_t index) { return static_cast<char>('a' + index % 26); }

// Paste number n: letters that fill the composer, each paste's shifted by
// one from the last so that no terminal operation can make it of text
// already shown, and a last character that nothing before it shows.
std::string PasteText(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i + 1 < kComposerCells; ++i) text += LetterFor(i + n);
  text += kPasteEnd;
  return text;
}

std::string Bracketed(const std::string& text) {
  std::string bytes = "\x1b[200~";
  bytes.append(text).append("\x1b[201~");
  return bytes;
}

// How a program drew a paste: its synchronized updates, whether any text
// came outside them (a frame of its own for some of the paste), its bytes.
struct Drawing {
  std::size_t updates = 0;
  bool text_outside = false;
  std::size_t bytes = 0;

  bool OneFrame() const { return updates == 1 && !text_outside; }
};

Drawing DrawingOf(std::string_view output) {
  Drawing drawing;
  drawing.bytes = output.size();
  PlainText outside;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t begin = output.find(kBeginUpdate, at);
    outside.Feed(output.substr(at, begin == std::string_view::npos ? std::string_view::npos : begin - at));
    if (begin == std::string_view::npos) break;
    ++drawing.updates;
    const std::size_t end = output.find(kEndUpdate, begin);
    at = end == std::string_view::npos ? output.size() : end + kEndUpdate.size();
  }
  drawing.text_outside = !outside.text().empty();
  return drawing;
}

struct Figures {
  double median = 0;
  double p99 = 0;
  double worst = 0;
};

Figures FiguresOf(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const auto at = [&](double share) {
    const auto index = static_cast<std::size_t>(share * static_cast<double>(times.size() - 1) + 0.5);
    return times[std::min(index, times.size() - 1)];
  };
  return Figures{at(0.5), at(0.99), times.back()};
}

struct Settings {
  std::size_t keys = 300;
  std::size_t pastes = 20;
  std::string program = JOTBOX_PROGRAM;
  std::string nano = "/usr/bin/nano";
  std::string cat = "/bin/cat";
};

Settings ParseArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--keys" && has_value) {
      settings.keys = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (argument == "--pastes" && has_value) {
      settings.pastes = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (argument == "--program" && has_value) {
      settings.program = argv[++i];
    } else if (argument == "--nano" && has_value) {
      settings.nano = argv[++i];
    } else if (argument == "--cat" && has_value) {
      settings.cat = argv[++i];
    } else {
      throw std::runtime_error(
          "usage: jotbox_latency_bench [--keys N] [--pastes N] [--program PATH] [--nano PATH] [--cat PATH]");
    }
  }
  return settings;
}

void PrintRow(const char* name, const Figures& figures, const Figures& floor) {
  std::printf("| %-30s | %9.3f | %9.3f | %9.3f | %14.2f |\n", name, figures.median, figures.p99, figures.worst,
              figures.median / floor.median);
}

void PrintTable(const char* title, const Figures& cat, const Figures& nano, const Figures& jotbox) {
  std::printf("%s\n\n", title);
  std::printf("| %-30s | %9s | %9s | %9s | %14s |\n", "program", "median ms", "p99 ms", "worst ms", "median / floor");
  std::printf("|--------------------------------|-----------|-----------|-----------|----------------|\n");
  PrintRow("raw cat (the floor)", cat, cat);
  PrintRow("nano, a new file", nano, cat);
  PrintRow("JOT-BOX, the composer", jotbox, cat);
  std::printf("\n");
}

void PrintDrawings(std::vector<Drawing> drawings) {
  const auto one_frame = std::count_if(drawings.begin(), drawings.end(), [](const Drawing& d) { return d.OneFrame(); });
  std::sort(drawings.begin(), drawings.end(), [](const Drawing& a, const Drawing& b) { return a.bytes < b.bytes; });
  std::printf(
      "JOT-BOX drew %zu of %zu pastes as one frame (one synchronized update holding all their text), %zu bytes "
      "each (median)\n\n",
      static_cast<std::size_t>(one_frame), drawings.size(), drawings[drawings.size() / 2].bytes);
}

void ExpectProgram(const std::string& path, const char* how_to_get_it) {
  if (access(path.c_str(), X_OK) != 0) throw std::runtime_error(path + " cannot be run: " + how_to_get_it);
}

int Run(const Settings& settings) {
  ExpectProgram(settings.program, "build the jotbox target");
  ExpectProgram(settings.nano, "scripts/install-deps installs nano");
  ExpectProgram(settings.cat, "pass --cat PATH");
  signal(SIGPIPE, SIG_IGN);
  const Folder cat_folder("jotbox-latency-cat");
  const Folder nano_folder("jotbox-latency-nano");
  const Folder jotbox_folder("jotbox-latency");
  Session cat({settings.cat}, cat_folder.path(), true);
  Session nano({settings.nano, "--ignorercfiles", "new.txt"}, nano_folder.path(), false);
  Session jotbox({settings.program}, jotbox_folder.path(), false);

  Expect(nano.WaitForText("GNU nano", kScreenTimeout), "nano's screen");
  nano.Settle(200ms);
  OpenComposer(jotbox);
  cat.Settle(100ms);

  // Keys, one program after the other, so that all three share the machine's moments.
  std::vector<double> cat_keys, nano_keys, jotbox_keys;
  for (std::size_t i = 0; i < settings.keys; ++i) {
    const std::string key(1, LetterFor(i));
    cat_keys.push_back(TimeToText(cat, key, key, "cat's echo of a key"));
    nano_keys.push_back(TimeToText(nano, key, key, "nano's echo of a key"));
    if ((i + 1) % kNanoLineLength == 0) NewNanoLine(nano);
    jotbox_keys.push_back(TimeToText(jotbox, key, key, "JOT-BOX's echo of a key"));
  }

  // Pastes that fill a new composer, and the same bytes into the references.
  const std::string end(1, kPasteEnd);
  std::vector<double> cat_pastes, nano_pastes, jotbox_pastes;
  std::vector<Drawing> drawings;
  NewNanoLine(nano);
  for (std::size_t i = 0; i < settings.pastes; ++i) {
    const std::string paste = Bracketed(PasteText(i));
    ReopenComposer(jotbox);
    cat_pastes.push_back(TimeToText(cat, paste, end, "cat's echo of a paste"));
    nano_pastes.push_back(TimeToText(nano, paste, end, "nano's echo of a paste"));
    NewNanoLine(nano);
    jotbox_pastes.push_back(TimeToText(jotbox, paste, end, "JOT-BOX's screen after a paste"));
    drawings.push_back(DrawingOf(jotbox.output()));
  }

  std::printf("Latency through a pseudo-terminal (80x25, xterm-256color), measured in one run\n\n");
  const std::string keys_title =
      "A key typed to its character on the screen (" + std::to_string(settings.keys) + " keys each, taken in turn)";
  PrintTable(keys_title.c_str(), FiguresOf(cat_keys), FiguresOf(nano_keys), FiguresOf(jotbox_keys));
  const std::string paste_title = "A bracketed paste of " + std::to_string(kComposerCells) +
                                  " characters (the composer full) to its last character on the screen (" +
                                  std::to_string(settings.pastes) + " pastes each)";
  PrintTable(paste_title.c_str(), FiguresOf(cat_pastes), FiguresOf(nano_pastes), FiguresOf(jotbox_pastes));
  PrintDrawings(drawings);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(ParseArguments(argc, argv));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "jotbox_latency_bench: %s\n", failure.what());
    return 1;
  }
}
