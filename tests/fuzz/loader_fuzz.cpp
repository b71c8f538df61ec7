// The whole-file loader and its line splitter on a file of any bytes and any
// size up to past the loader's limit: a file it takes gives no error, a line
// count that the splitter never passes, and lines that are the file's bytes
// between line ends; one it refuses gives no lines and the error of the
// refusal. The loader's buffer is a heap block of exactly the file's words,
// so a read past it stops the address sanitizer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/device/console.h"
#include "console/device/string_array.h"
#include "console/files/error_numbers.h"
#include "console/files/file_services.h"
#include "fuzz_support.h"
#include "loader/fast_file.h"

namespace {

constexpr std::size_t kLargestText = 65535;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jotbox;
  fuzzing::MemoryFileSystem file_system;
  file_system.file_bytes.assign(reinterpret_cast<const char*>(data), size);
  fuzzing::QuietHost host;
  Console console(host);
  FileErrorState errors;
  FileServices files(errors, file_system);
  FastFile loader(files);

  const std::int16_t count = loader.LoadTextFile("note1.jbx");
  if (size == 0 || size > kLargestText) {
    Require(count == 0);
    Require(errors.FileErrorNumber() ==
            static_cast<std::int16_t>(size == 0 ? ErrorNumber::kInputPastEndOfFile : ErrorNumber::kOutOfStringSpace));
    Require(!loader.HasLoadBuffer());
    return 0;
  }
  Require(errors.FileError() == 0);
  Require(count >= 1);
  Require(files.OpenHandleCount() == 0);

  StringArray lines(1, count);
  loader.FetchLines(console, lines);
  Require(errors.FileError() == 0);  // never more lines than the load counted
  Require(!loader.HasLoadBuffer());

  // Each line is the bytes up to the next CR; the byte after a CR is its LF,
  // whatever it is. Lines not filled stay empty after the first that is.
  const std::string& bytes = file_system.file_bytes;
  std::size_t position = 0;
  bool ended = false;
  for (int i = 1; i <= count; ++i) {
    const std::string& line = lines[i];
    if (ended) {
      Require(line.empty());
      continue;
    }
    if (position > bytes.size()) {  // a CR was the last byte
      Require(line.empty());
      ended = true;
      continue;
    }
    Require(line.size() <= bytes.size() - position);
    Require(bytes.compare(position, line.size(), line) == 0);
    Require(line.find('\r') == std::string::npos);
    const std::size_t next = position + line.size();
    if (next >= bytes.size() || bytes[next] != '\r') {
      ended = true;  // the text ended inside or right after this line
    } else {
      position = next + 2;
    }
  }
  return 0;
}
