/*
 * Turns lines of code page 437 text into a print job, hands it to the Windows spooler on a
 * detached thread and lets the caller wait for the outcome. WindowsPrinter::Start prepares the
 * text and passes Spool to PrintJob::Run, whose thread stores the result and then signals an
 * event. Job and thread share one State: an atomic flag carries cancellation to the thread, and
 * the result comes back under a mutex. AwaitPrintJob watches that event on the caller's side,
 * beside keys, control events and the deadline.
 */
#include "host/windows/windows_printer.h"

#include <winspool.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "console/text/cp437.h"
#include "host/windows/windows_file_system.h"

namespace jotbox {

// Held by both the PrintJob and its thread, so the event is closed only when the later of the two
// lets go, and SetEvent still has its handle after the job is dropped.
struct PrintJob::State {
  HANDLE done = nullptr;
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  PrintResult result;  // under mutex, set once before done is signalled
  ~State() {
    if (done != nullptr) CloseHandle(done);
  }
};

namespace {

// The system allocates the text, so the pointer's own address is passed and LocalFree releases it.
// Trailing line ends, blanks and full stops go, so that the text fits inside a longer message:
// "Access is denied." loses its full stop and CR LF. A code without a text is given as its number.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Utf8FromWide(std::wstring_view(text, length)) : "";
  if (text != nullptr) LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}

PrintResult Failed(const std::string& what) { return PrintResult{PrintOutcome::kFailed, what}; }
PrintResult FailedWithLastError(const std::string& what) { return Failed(what + ": " + SystemMessage(GetLastError())); }

// TEXT where the printer's print processor takes it (Windows' own does, and
// lays text out with the printer's driver); RAW, the bytes as they are, where
// it does not (Wine's spooler, which hands them to CUPS): then UTF-8 lines
// ending in LF, as lp takes a job on POSIX.
bool TakesText(HANDLE printer) {
  DWORD needed = 0;
  // Without a buffer the call only reports the bytes it needs; the second call fills them. The
  // strings info points to lie in the same buffer, which must outlive it.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  if (info->pPrintProcessor == nullptr) return false;
  DWORD count = 0;
  EnumPrintProcessorDatatypesW(nullptr, info->pPrintProcessor, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> types(needed);
  if (!EnumPrintProcessorDatatypesW(nullptr, info->pPrintProcessor, 1, types.data(), needed, &needed, &count)) {
    return false;
  }
  const auto* names = reinterpret_cast<const DATATYPES_INFO_1W*>(types.data());
  for (DWORD i = 0; i < count; ++i) {
    if (names[i].pName != nullptr && std::wstring_view(names[i].pName) == L"TEXT") return true;
  }
  return false;
}

// The text of a job in both forms the spooler may take.
struct SpooledJob {
  std::wstring printer;  // empty: the default one
  std::string text_in_code_page;
  std::string text_in_utf8;
};

// The whole exchange with the spooler, on the job's own thread.
PrintResult Spool(const SpooledJob& job, const std::atomic<bool>& cancelled) {
  std::wstring printer = job.printer;
  if (printer.empty()) {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return Failed("no default printer is set");
    printer.resize(size);
    if (!GetDefaultPrinterW(printer.data(), &size)) return Failed("no default printer is set");
    // The size counts the terminating null: for a name of 5 characters it is 6, and the string is
    // cut back to 5.
    printer.resize(size > 0 ? size - 1 : 0);
  }
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.data(), &handle, nullptr)) {
    return FailedWithLastError("the printer " + Utf8FromWide(printer) + " cannot be opened");
  }
  wchar_t document[] = L"JOT-BOX note";
  wchar_t text_type[] = L"TEXT";
  wchar_t raw_type[] = L"RAW";
  const bool as_text = TakesText(handle);
  DOC_INFO_1W info{document, nullptr, as_text ? text_type : raw_type};
  const std::string spooled = as_text ? job.text_in_code_page : job.text_in_utf8;
  PrintResult result;
  if (StartDocPrinterW(handle, 1, reinterpret_cast<BYTE*>(&info)) == 0) {
    result = FailedWithLastError("the printer " + Utf8FromWide(printer) + " refused the job");
  } else {
    std::string_view rest = spooled;
    bool written = StartPagePrinter(handle) != 0;
    while (written && !rest.empty() && !cancelled) {
      DWORD taken = 0;
      // The spooler may take only a part: of 10 bytes with 4 taken, 6 stay in rest for the next
      // pass. Success with nothing taken counts as a failure, or the loop could go round forever.
      written = WritePrinter(handle, const_cast<char*>(rest.data()), static_cast<DWORD>(rest.size()), &taken) != 0 &&
                taken > 0;
      if (written) rest.remove_prefix(taken);
    }
    // Tested before written, so a write that fails while the job is being given up still reports a
    // cancellation.
    if (cancelled) {
      AbortPrinter(handle);
      result = PrintResult{PrintOutcome::kCancelled, {}};
    } else if (!written) {
      // The message is built first because AbortPrinter may overwrite the last error.
      result = FailedWithLastError("the printer " + Utf8FromWide(printer) + " did not take the whole job");
      AbortPrinter(handle);
    } else {
      EndPagePrinter(handle);
      if (!EndDocPrinter(handle))
        result = FailedWithLastError("the printer " + Utf8FromWide(printer) + " lost the job");
    }
  }
  ClosePrinter(handle);
  return result;
}

}  // namespace

PrintJob::~PrintJob() = default;

HANDLE PrintJob::done() const { return state_->done; }

bool PrintJob::finished() const {
  return state_->done == nullptr || WaitForSingleObject(state_->done, 0) == WAIT_OBJECT_0;
}

PrintResult PrintJob::result() const {
  const std::lock_guard lock(state_->mutex);
  return state_->result;
}

void PrintJob::Cancel() { state_->cancelled = true; }

std::string SpooledText(std::span<const std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    std::wstring wide;
    for (const char code : line) {
      const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
      wide += glyph <= 0xFFFF ? static_cast<wchar_t>(glyph) : L'?';
    }
    // WideCharToMultiByte fails on a length of zero, so an empty line adds only its CR LF. The
    // first call measures and the second converts.
    if (!wide.empty()) {
      const int size = static_cast<int>(wide.size());
      const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, "?", nullptr);
      std::string narrow(static_cast<std::size_t>(length), '\0');
      WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), length, "?", nullptr);
      text += narrow;
    }
    text += "\r\n";
  }
  return text;
}

std::unique_ptr<PrintJob> PrintJob::Run(std::function<PrintResult(const std::atomic<bool>& cancelled)> work) {
  auto state = std::make_shared<PrintJob::State>();
  // Manual reset: once set it stays set, so finished() can be asked repeatedly without using the
  // signal up.
  state->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto job = std::make_unique<PrintJob>(state);
  // Without an event no thread starts; finished() takes the null handle as done, so a waiter gets
  // this failure at once.
  if (state->done == nullptr) {
    state->result = Failed("the job could not be started");
    return job;
  }
  // The thread keeps the state alive for as long as the spooler holds it.
  std::thread([state, work = std::move(work)] {
    PrintResult result = work(state->cancelled);
    {
      const std::lock_guard lock(state->mutex);
      state->result = std::move(result);
    }
    SetEvent(state->done);
  }).detach();
  return job;
}

PrintResult AwaitPrintJob(PrintJob& job, MonoTime deadline, const PrintKeyHandler& typed, std::deque<KeyEvent>& arrived,
                          const PrintWaitSteps& steps) {
  try {
    for (;;) {
      steps.read_input();
      while (!arrived.empty()) {
        const KeyEvent key = arrived.front();
        arrived.pop_front();
        if (typed(key)) {
          job.Cancel();
          return PrintResult{PrintOutcome::kCancelled, {}};
        }
      }
      // Keys are handled first, so a cancelling key wins over a job that finished in the same
      // pass; a finished job wins over a control event and the deadline.
      if (job.finished()) return job.result();
      if (steps.control_event_came()) steps.end_for_control_event();
      if (steps.now() >= deadline) {
        job.Cancel();
        return PrintResult{PrintOutcome::kTimedOut, {}};
      }
      steps.wait(deadline, job.done());
    }
  } catch (...) {
    // The program ends for Ctrl-C or the console going: the job ends first.
    job.Cancel();
    throw;
  }
}

// Both forms are built here because only Spool, once the printer is open, learns which one it
// takes. The job owns its text, so lines need not outlive this call.
std::unique_ptr<PrintJob> WindowsPrinter::Start(std::span<const std::string> lines) const {
  SpooledJob spooled{printer_, SpooledText(lines), {}};
  for (const std::string& line : lines) spooled.text_in_utf8 += Cp437ToUtf8(line) + "\n";
  return PrintJob::Run(
      [spooled = std::move(spooled)](const std::atomic<bool>& cancelled) { return Spool(spooled, cancelled); });
}

}  // namespace jotbox
