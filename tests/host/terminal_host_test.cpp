#include "host/terminal_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "console/device/program_end.h"
#include "support/joining_thread.h"
#include "support/pseudo_terminal_pair.h"
#include "support/stand_in_lp.h"

namespace jotbox {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kPatienceMilliseconds = 5000;

bool WaitReadable(int fd) {
  pollfd readable{fd, POLLIN, 0};
  return poll(&readable, 1, kPatienceMilliseconds) > 0;
}

// A pseudo-terminal: the host works on its terminal side, the test types and
// reads on the other.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    const testing::PseudoTerminalPair pair = testing::OpenPseudoTerminalPair();
    master_ = pair.controller;
    tty_ = Tty::Adopt(pair.terminal);
  }
  ~PseudoTerminal() {
    tty_.reset();
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  Tty* tty() { return tty_.get(); }

  // The other side goes away, as when a terminal window is closed; this
  // process is not the terminal's session, so no SIGHUP comes.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // Gives the terminal a new size and tells this process, as a terminal
  // window tells its foreground program.
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    raise(SIGWINCH);
  }

  // Types bytes and returns once the terminal side can read them.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(WaitReadable(tty_->fd()));
  }

  // What the host has sent, up to a marker the test writes after it.
  std::string SentBytes() {
    constexpr std::string_view kMarker = "<end of test output>";
    EXPECT_TRUE(tty_->Write(kMarker));
    std::string sent;
    while (!sent.ends_with(kMarker) && WaitReadable(master_)) {
      char buffer[512];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) sent.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(sent.ends_with(kMarker)) << sent;
    return sent.substr(0, sent.size() - std::min(sent.size(), kMarker.size()));
  }

 private:
  int master_ = -1;
  std::unique_ptr<Tty> tty_;
};

// What the console does once a wait has ended: the host reads what the wait
// found (here one of no time), then hands the keys over.
void CollectAfterAWait(TerminalHost& host, std::deque<KeyEvent>& keys) {
  host.SleepUntil(host.Now());
  host.CollectKeys(keys);
}

TerminalCapabilities Load(const char* type, int fd) {
  std::string problem;
  std::optional<TerminalCapabilities> capabilities = LoadTerminalCapabilities(type, fd, problem);
  EXPECT_TRUE(capabilities.has_value()) << problem;
  return capabilities.value_or(TerminalCapabilities{});
}

class TerminalHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(terminal_.tty(), nullptr);
    host_.emplace(*terminal_.tty(), signals_, Load("tmux-256color", terminal_.tty()->fd()), DisplayKind::kColour);
    host_->SetUp();
    terminal_.SentBytes();
  }

  // The key codes that arrive within the patience, up to the number wanted.
  std::vector<std::int16_t> CollectCodes(std::size_t wanted) {
    std::deque<KeyEvent> keys;
    const MonoTime deadline = host_->Now() + std::chrono::milliseconds(kPatienceMilliseconds);
    host_->CollectKeys(keys);
    while (keys.size() < wanted && host_->Now() < deadline) {
      host_->SleepUntil(deadline);
      host_->CollectKeys(keys);
    }
    std::vector<std::int16_t> codes;
    for (const KeyEvent& key : keys) codes.push_back(KeyCodeOf(key));
    return codes;
  }

  // Why the program ends while the keys are collected; none when it does not.
  std::optional<EndReason> EndReasonOfCollecting(std::deque<KeyEvent>& keys) {
    try {
      CollectAfterAWait(*host_, keys);
    } catch (const ProgramEnd& end) {
      return end.reason;
    }
    return std::nullopt;
  }

  PseudoTerminal terminal_;
  SignalPipe signals_;
  std::optional<TerminalHost> host_;
};

TEST_F(TerminalHostTest, DiscardingKeysKeepsAnEscapeStillInItsPause) {
  terminal_.Type("ab\x1b");
  EXPECT_EQ(CollectCodes(2), (std::vector<std::int16_t>{'a', 'b'}));  // the ESC waits out its pause
  host_->DiscardPendingKeys();
  EXPECT_EQ(CollectCodes(1), std::vector<std::int16_t>{key::kEscape});
}

TEST_F(TerminalHostTest, DiscardingKeysKeepsTheStartOfASplitSequence) {
  terminal_.Type("x\x1b[");
  EXPECT_EQ(CollectCodes(1), std::vector<std::int16_t>{'x'});
  host_->DiscardPendingKeys();
  terminal_.Type("A");
  EXPECT_EQ(CollectCodes(1), std::vector<std::int16_t>{key::kUp});
}

TEST_F(TerminalHostTest, DiscardingKeysDropsAnEscapeThatWaitedUnread) {
  // Typed while the program was busy: pressed before the flush.
  terminal_.Type("ab\x1b");
  host_->DiscardPendingKeys();
  terminal_.Type("z");
  EXPECT_EQ(CollectCodes(1), std::vector<std::int16_t>{'z'});
}

TEST_F(TerminalHostTest, DiscardingKeysDropsTheKeysThatArrived) {
  terminal_.Type("abc\x1bOP\r");
  host_->DiscardPendingKeys();
  terminal_.Type("z");
  EXPECT_EQ(CollectCodes(1), std::vector<std::int16_t>{'z'});
}

// The terminal's signal characters arrive as bytes: a typed one ends the
// program as its signal would, the same one inside a paste is dropped.
TEST_F(TerminalHostTest, ATypedCtrlCEndsAsAnInterruptAPastedOneIsDropped) {
  terminal_.Type(
      "\x1b[200~ab\x03"
      "c\x1b[201~");
  std::deque<KeyEvent> keys;
  CollectAfterAWait(*host_, keys);
  EXPECT_EQ(keys, (std::deque<KeyEvent>{PastedCharacter('a'), PastedCharacter('b'), PastedCharacter('c')}));
  keys.clear();  // the program has taken them
  terminal_.Type("x\x03y");
  // The key typed before the Ctrl-C reaches the program first; the
  // interrupt comes once it is taken.
  EXPECT_EQ(EndReasonOfCollecting(keys), std::nullopt);
  EXPECT_EQ(keys, std::deque<KeyEvent>{CharacterKey('x')});
  EXPECT_EQ(EndReasonOfCollecting(keys), std::nullopt);  // still waiting for the program
  keys.clear();
  EXPECT_EQ(EndReasonOfCollecting(keys), EndReason::kInterrupt);
  EXPECT_TRUE(keys.empty());
}

// Keys that come in one batch with the Ctrl-C (as over SSH): every one typed
// before it reaches the program, in every way the program asks for keys.
TEST_F(TerminalHostTest, KeysInTheBatchOfACtrlCReachTheProgramBeforeIt) {
  terminal_.Type(
      "hello\x03"
      "after");
  std::deque<KeyEvent> keys;
  std::vector<std::int16_t> taken;
  std::optional<EndReason> reason;
  for (int round = 0; round < 10 && !reason; ++round) {
    reason = EndReasonOfCollecting(keys);
    while (!keys.empty()) {
      taken.push_back(KeyCodeOf(keys.front()));
      keys.pop_front();
    }
  }
  EXPECT_EQ(reason, EndReason::kInterrupt);
  EXPECT_EQ(taken, (std::vector<std::int16_t>{'h', 'e', 'l', 'l', 'o'}));
}

// A lone ESC becomes the ESC key on time even when the program sleeps with
// no deadline of its own: the host wakes for it.
TEST_F(TerminalHostTest, ALoneEscapeIsDecidedDuringAnEndlessWait) {
  terminal_.Type("\x1b");
  std::deque<KeyEvent> keys;
  CollectAfterAWait(*host_, keys);
  ASSERT_TRUE(keys.empty());
  // Should the host not wake, a key typed later ends the wait: then the ESC
  // would be taken with it as an Alt key, and none would arrive.
  std::promise<void> woke;
  std::thread later([&terminal = terminal_, done = woke.get_future()] {
    if (done.wait_for(3s) == std::future_status::timeout) terminal.Type("z");
  });
  host_->SleepUntil(std::nullopt);
  host_->CollectKeys(keys);
  woke.set_value();
  later.join();
  EXPECT_EQ(keys, std::deque<KeyEvent>{CharacterKey(27)});
}

// A paste dropped behind the notice of a too small terminal is said to be
// not taken once the screen is back.
TEST_F(TerminalHostTest, APasteDroppedWhileTooSmallIsSaidToBeLostWhenBack) {
  terminal_.Resize(20, 60);
  std::deque<KeyEvent> keys;
  CollectAfterAWait(*host_, keys);
  terminal_.Type("\x1b[200~pasted\x1b[201~k");
  CollectAfterAWait(*host_, keys);
  EXPECT_TRUE(keys.empty());
  terminal_.Resize(25, 80);
  CollectAfterAWait(*host_, keys);
  EXPECT_EQ(keys, std::deque<KeyEvent>{LostPaste()});
  // Only once.
  terminal_.Resize(20, 60);
  CollectAfterAWait(*host_, keys);
  terminal_.Resize(25, 80);
  CollectAfterAWait(*host_, keys);
  EXPECT_EQ(keys, std::deque<KeyEvent>{LostPaste()});
}

TEST(TerminalHostSignalCharacterTest, TheTerminalsOwnInterruptCharacterIsTheOne) {
  // stty intr ^X: Ctrl-X interrupts, Ctrl-C is a key like the others.
  const testing::PseudoTerminalPair pair = testing::OpenPseudoTerminalPair();
  termios modes{};
  ASSERT_EQ(tcgetattr(pair.terminal, &modes), 0);
  modes.c_cc[VINTR] = 0x18;
  ASSERT_EQ(tcsetattr(pair.terminal, TCSANOW, &modes), 0);
  std::unique_ptr<Tty> tty = Tty::Adopt(pair.terminal);
  ASSERT_NE(tty, nullptr);
  EXPECT_EQ(tty->signal_characters().interrupt, 0x18);
  SignalPipe signals;
  TerminalHost host(*tty, signals, Load("tmux-256color", tty->fd()), DisplayKind::kColour);
  host.SetUp();
  ASSERT_EQ(write(pair.controller, "\x03", 1), 1);
  ASSERT_TRUE(WaitReadable(tty->fd()));
  std::deque<KeyEvent> keys;
  CollectAfterAWait(host, keys);
  EXPECT_EQ(keys, std::deque<KeyEvent>{CharacterKey(3)});
  keys.clear();  // the program has taken it
  ASSERT_EQ(write(pair.controller, "\x18", 1), 1);
  ASSERT_TRUE(WaitReadable(tty->fd()));
  std::optional<EndReason> reason;
  try {
    CollectAfterAWait(host, keys);
  } catch (const ProgramEnd& end) {
    reason = end.reason;
  }
  EXPECT_EQ(reason, EndReason::kInterrupt);
  host.Restore();
  close(pair.controller);
}

// Behind the notice of a terminal below 80x25 no key may act on the hidden
// screen: those typed then are dropped, those typed once it is large enough
// again count.
TEST_F(TerminalHostTest, KeysTypedWhileTheTerminalIsTooSmallAreDropped) {
  for (const auto& [rows, columns] : {std::pair{20, 60}, std::pair{25, 79}, std::pair{24, 80}}) {
    terminal_.Resize(rows, columns);
    terminal_.Type("d\x1bOP\r");
    std::deque<KeyEvent> keys;
    CollectAfterAWait(*host_, keys);
    host_->SleepUntil(host_->Now() + 50ms);  // an ESC decided meanwhile is dropped as well
    host_->CollectKeys(keys);
    EXPECT_TRUE(keys.empty()) << rows << "x" << columns;
  }
  terminal_.Resize(25, 80);
  std::deque<KeyEvent> none;
  CollectAfterAWait(*host_, none);  // the size is back, and the screen with it
  terminal_.Type("e");
  EXPECT_EQ(CollectCodes(1), std::vector<std::int16_t>{'e'});
}

// Keys still waiting to be read when the terminal grows back were typed
// behind the notice: growing back does not let them act.
TEST_F(TerminalHostTest, KeysTypedJustBeforeTheTerminalGrowsBackAreDropped) {
  terminal_.Resize(20, 60);
  std::deque<KeyEvent> keys;
  CollectAfterAWait(*host_, keys);
  terminal_.Type("d\r");
  terminal_.Resize(25, 80);
  CollectAfterAWait(*host_, keys);
  EXPECT_TRUE(keys.empty());
  CollectAfterAWait(*host_, keys);
  EXPECT_TRUE(keys.empty());
  terminal_.Type("e");
  EXPECT_EQ(CollectCodes(1), std::vector<std::int16_t>{'e'});
}

// The signal keys keep their meaning behind the notice.
TEST_F(TerminalHostTest, ACtrlCTypedWhileTheTerminalIsTooSmallStillInterrupts) {
  terminal_.Resize(20, 60);
  terminal_.Type("d\x03");
  std::deque<KeyEvent> keys;
  EXPECT_EQ(EndReasonOfCollecting(keys), EndReason::kInterrupt);
  EXPECT_TRUE(keys.empty());
}

// Between two waits the host reads nothing: what came since the last one
// waits in the terminal and the signal pipe until the next wait, which takes
// it in whole.
TEST_F(TerminalHostTest, ReadsOnlyWhatTheLastWaitFoundReady) {
  const auto bytes_waiting = [](int fd) {
    int count = -1;
    EXPECT_EQ(ioctl(fd, FIONREAD, &count), 0);
    return count;
  };
  const VideoMemory video{};
  host_->Present(video, CursorState{});
  terminal_.SentBytes();
  std::deque<KeyEvent> keys;
  CollectAfterAWait(*host_, keys);
  terminal_.Type("ab");
  raise(SIGWINCH);
  host_->CollectKeys(keys);
  host_->Present(video, CursorState{});
  host_->CollectKeys(keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(bytes_waiting(terminal_.tty()->fd()), 2);
  EXPECT_EQ(bytes_waiting(signals_.fd()), 1);
  CollectAfterAWait(*host_, keys);
  EXPECT_EQ(keys, (std::deque<KeyEvent>{CharacterKey('a'), CharacterKey('b')}));
  EXPECT_EQ(bytes_waiting(terminal_.tty()->fd()), 0);
  EXPECT_EQ(bytes_waiting(signals_.fd()), 0);
  EXPECT_NE(terminal_.SentBytes().find("\x1b[2J"), std::string::npos) << "no repaint after the resize";
}

TEST(TerminalHostSetUpTest, AltSendsEscapeOnXtermOnly) {
  struct Case {
    const char* type;
    bool xterm;
  };
  for (const Case c :
       {Case{"xterm-256color", true}, Case{"xterm", true}, Case{"screen", false}, Case{"tmux-256color", false}}) {
    PseudoTerminal terminal;
    ASSERT_NE(terminal.tty(), nullptr);
    SignalPipe signals;
    TerminalHost host(*terminal.tty(), signals, Load(c.type, terminal.tty()->fd()), DisplayKind::kColour);
    host.SetUp();
    const std::string set_up = terminal.SentBytes();
    host.Restore();
    const std::string restore = terminal.SentBytes();
    EXPECT_EQ(set_up.find("\x1b[?1036h") != std::string::npos, c.xterm) << c.type << ::testing::PrintToString(set_up);
    EXPECT_EQ(restore.find("\x1b[?1036r") != std::string::npos, c.xterm) << c.type << ::testing::PrintToString(restore);
    EXPECT_EQ(set_up.find("1036l"), std::string::npos) << c.type;
    EXPECT_EQ(restore.find("1036h"), std::string::npos) << c.type;
  }
}

// The keyboard protocol is asked for at the first set-up and pushed only when
// the terminal answers its flags before the device attributes; it is popped
// on the way out, once.
TEST(TerminalHostKeyboardProtocolTest, PushedOnlyWhenTheFlagsComeBeforeTheAttributes) {
  struct Case {
    const char* name;
    const char* replies;
    bool speaks;
  };
  const Case cases[] = {
      {"kitty", "\x1b[?0u\x1b[?62;22c", true},
      {"xterm", "\x1b[?64;1;2;6;9;15;18;21;22c", false},
      {"no answer", "", false},
      {"flags after the attributes", "\x1b[?62c\x1b[?1u", false},
  };
  constexpr std::string_view kPush = "\x1b[>1u";
  constexpr std::string_view kPop = "\x1b[<u";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal;
    ASSERT_NE(terminal.tty(), nullptr);
    SignalPipe signals;
    TerminalHost host(*terminal.tty(), signals, Load("xterm-256color", terminal.tty()->fd()), DisplayKind::kColour);
    host.SetUp();
    const std::string set_up = terminal.SentBytes();
    EXPECT_NE(set_up.find("\x1b[?u\x1b[c"), std::string::npos) << ::testing::PrintToString(set_up);
    EXPECT_EQ(set_up.find(kPush), std::string::npos) << "pushed before the answer";
    std::deque<KeyEvent> keys;
    if (*c.replies != '\0') terminal.Type(c.replies);
    CollectAfterAWait(host, keys);
    EXPECT_TRUE(keys.empty()) << "a reply became a key";
    EXPECT_EQ(terminal.SentBytes().find(kPush) != std::string::npos, c.speaks);
    if (c.speaks) {
      // ESC comes as CSI 27 u and needs no pause.
      terminal.Type("\x1b[27u");
      CollectAfterAWait(host, keys);
      EXPECT_EQ(keys, std::deque<KeyEvent>{CharacterKey(27)});
      // Continued without a stop of its own (SIGSTOP from outside): the
      // modes are set again, but the keyboard mode stays pushed once.
      kill(getpid(), SIGCONT);
      ASSERT_TRUE(WaitReadable(signals.fd()));
      CollectAfterAWait(host, keys);
      const std::string resumed = terminal.SentBytes();
      EXPECT_NE(resumed.find("\x1b[?2004h"), std::string::npos) << ::testing::PrintToString(resumed);
      EXPECT_EQ(resumed.find(kPush), std::string::npos) << "pushed twice";
      EXPECT_EQ(resumed.find("\x1b[?u"), std::string::npos) << "asked again";
    }
    host.Restore();
    const std::string restore = terminal.SentBytes();
    EXPECT_EQ(restore.find(kPop) != std::string::npos, c.speaks) << ::testing::PrintToString(restore);
    host.Restore();
    EXPECT_EQ(terminal.SentBytes().find(kPop), std::string::npos) << "popped twice";
  }
}

TEST(TerminalHostSetUpTest, LeavesABlankScreenWithoutAnAlternateScreen) {
  struct Case {
    const char* type;
    bool alternate_screen;
  };
  for (const Case c : {Case{"vt100", false}, Case{"linux", false}, Case{"xterm-256color", true}}) {
    PseudoTerminal terminal;
    ASSERT_NE(terminal.tty(), nullptr);
    SignalPipe signals;
    TerminalHost host(*terminal.tty(), signals, Load(c.type, terminal.tty()->fd()), DisplayKind::kMonochrome);
    host.SetUp();
    terminal.SentBytes();
    host.Restore();
    const std::string restore = terminal.SentBytes();
    // The colours are reset first, so that the blank screen has the terminal's own.
    const std::size_t reset = restore.find("\x1b[0m");
    const std::size_t blank = restore.find("\x1b[H\x1b[J");
    EXPECT_EQ(blank != std::string::npos, !c.alternate_screen) << c.type << ::testing::PrintToString(restore);
    if (blank != std::string::npos) {
      EXPECT_LT(reset, blank) << c.type << ::testing::PrintToString(restore);
    }
  }
}

TEST_F(TerminalHostTest, ATerminationEndsAWriteTheTerminalDoesNotTake) {
  // Nobody reads the terminal: frames fill its output until one waits.
  EndReason reason = EndReason::kProgram;
  {
    const testing::JoiningThread terminate([] {
      std::this_thread::sleep_for(200ms);
      kill(getpid(), SIGTERM);
    });
    VideoMemory video{};
    for (std::uint8_t frame = 0; reason == EndReason::kProgram; ++frame) {
      video.fill(Cell{static_cast<std::uint8_t>('a' + frame % 26), 0x07});
      try {
        host_->Present(video, CursorState{});
      } catch (const ProgramEnd& end) {
        reason = end.reason;
      }
    }
  }
  EXPECT_EQ(reason, EndReason::kTermination);
}

// A stand-in lp, first on PATH, that takes its time.
class TerminalHostPrintTest : public TerminalHostTest {
 protected:
  void SetUp() override {
    spoolers_.Install("cat > /dev/null\nsleep 30\ntouch '" + spoolers_.Here("finished") + "'");
    TerminalHostTest::SetUp();
  }

  testing::StandInLpFolder spoolers_;
};

TEST_F(TerminalHostPrintTest, ATerminationDuringAJobEndsLpAndThenTheProgram) {
  const std::vector<std::string> lines = {"a note"};
  int exit_status = 0;
  {
    const testing::JoiningThread terminate([] {
      std::this_thread::sleep_for(200ms);
      kill(getpid(), SIGTERM);
    });
    try {
      host_->Print(lines, host_->Now() + 30s, [](const KeyEvent&) { return false; });
    } catch (const ProgramEnd& end) {
      exit_status = end.exit_status;
    }
  }
  EXPECT_EQ(exit_status, kExitTerminated);
  EXPECT_FALSE(fs::exists(spoolers_.Here("finished")));
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "lp was not reaped";
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(TerminalHostPrintTest, ATerminalGoneDuringAJobEndsLpAndThenTheProgram) {
  terminal_.HangUp();
  const std::vector<std::string> lines = {"a note"};
  std::optional<EndReason> reason;
  try {
    host_->Print(lines, host_->Now() + 5s, [](const KeyEvent&) { return false; });
  } catch (const ProgramEnd& end) {
    reason = end.reason;
  }
  EXPECT_EQ(reason, EndReason::kHangUp) << "the job was waited out instead";
  EXPECT_FALSE(fs::exists(spoolers_.Here("finished")));
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "lp was not reaped";
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(TerminalHostPrintTest, KeysTypedDuringAJobAreHandedOverAndALoneEscCancelsIt) {
  // The ESC alone is decided only by its pause: the wait must wake for it.
  terminal_.Type("a\x1bOPb\x1b");
  const std::vector<std::string> lines = {"a note"};
  std::vector<std::int16_t> typed;
  const PrintResult result = host_->Print(lines, host_->Now() + 30s, [&typed](const KeyEvent& key) {
    typed.push_back(KeyCodeOf(key));
    return KeyCodeOf(key) == key::kEscape;
  });
  EXPECT_EQ(result.outcome, PrintOutcome::kCancelled);
  EXPECT_EQ(typed, (std::vector<std::int16_t>{'a', key::kF1, 'b', key::kEscape}));
  EXPECT_FALSE(fs::exists(spoolers_.Here("finished")));
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "lp was not reaped";
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(TerminalHostPrintTest, AJobNotTakenByTheDeadlineTimesOut) {
  const std::vector<std::string> lines = {"a note"};
  const PrintResult result = host_->Print(lines, host_->Now() + 300ms, [](const KeyEvent&) { return false; });
  EXPECT_EQ(result.outcome, PrintOutcome::kTimedOut);
  EXPECT_FALSE(fs::exists(spoolers_.Here("finished")));
}

}  // namespace
}  // namespace jotbox
