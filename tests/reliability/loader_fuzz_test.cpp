// Arbitrary texts for the loader and its scanners: files of any bytes up to
// the largest size the loader takes, scanned where they lie in buffers of
// exactly their size, so that a read past the end is caught by the address
// sanitizer of the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/device/console.h"
#include "console/device/string_array.h"
#include "console/files/file_services.h"
#include "console/files/scanners.h"
#include "host/posix_file_system.h"
#include "loader/fast_file.h"
#include "support/file_test_support.h"
#include "support/test_host.h"

namespace jotbox {
namespace {

using testing::TemporaryDirectory;

constexpr int kLargestText = 65535;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCtrlZ = 26;

// Sizes mostly small, some up to the limit; bytes rich in line ends, zeros
// and Ctrl-Z, which are what the scanners look at.
std::vector<std::uint8_t> RandomText(std::mt19937& random, std::size_t largest) {
  std::size_t size = random() % 4 == 0 ? random() % (largest + 1) : random() % 2000;
  size = std::min(size, largest);
  std::vector<std::uint8_t> bytes(size);
  constexpr std::uint8_t kSpecial[] = {kCarriageReturn, kLineFeed, 0, kCtrlZ};
  const unsigned special_share = random() % 60;  // per cent
  for (std::uint8_t& b : bytes) {
    b = random() % 100 < special_share ? kSpecial[random() % 4] : static_cast<std::uint8_t>(random());
  }
  if (!bytes.empty() && random() % 4 == 0) bytes.back() = kCtrlZ;
  if (bytes.size() > 1 && random() % 4 == 0) bytes[bytes.size() - 2] = 0;
  return bytes;
}

std::int32_t RandomOffset(std::mt19937& random, std::size_t size) {
  return static_cast<std::int32_t>(random() % (size + 20)) - 10;
}

TEST(LoaderFuzzTest, ScannersStayInsideTheirBuffer) {
  std::mt19937 random(11);
  for (int n = 0; n < 2000; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    // The vector's heap block is exactly the text: nothing past it is readable.
    const std::vector<std::uint8_t> text = RandomText(random, kLargestText);
    const std::span<const std::uint8_t> buffer(text);
    const std::int32_t range = RandomOffset(random, text.size());

    const std::int32_t last = LastContentByte(buffer, range);
    EXPECT_LT(last, static_cast<std::int32_t>(text.size()));
    const std::int32_t lines = CountLinesUnbounded(buffer, range);
    // Only CR ends a line: one line per CR in the range, and one more for
    // what follows the last CR unless that closes the text.
    const auto in_range =
        static_cast<std::ptrdiff_t>(std::clamp<std::int32_t>(range, 0, static_cast<std::int32_t>(text.size())));
    const auto crs = static_cast<std::int32_t>(std::count(text.begin(), text.begin() + in_range, kCarriageReturn));
    if (in_range == 0) {
      EXPECT_EQ(lines, 0);
    } else {
      EXPECT_TRUE(lines == std::max(crs, 1) || lines == crs + 1) << lines << " lines for " << crs << " CRs";
    }
    EXPECT_EQ(CountLines(buffer, range), std::min<std::int32_t>(lines, 32767));

    // The lines one after another, as the splitter walks them.
    std::int32_t position = 0;
    std::int32_t found = 0;
    while (NextLineLength(buffer, position, last) >= 0) ++found;
    EXPECT_LE(found, static_cast<std::int32_t>(text.size()) + 1);

    // And from anywhere to anywhere.
    std::int32_t anywhere = RandomOffset(random, text.size());
    NextLineLength(buffer, anywhere, RandomOffset(random, text.size()));

    StringArray array(1, 1 + static_cast<int>(random() % 20));
    for (int i = array.lower(); i <= array.upper(); ++i) array[i] = std::string(random() % 200, ' ');
    CopyLines(array, array.lower(), buffer, array.size());
  }
}

TEST(LoaderFuzzTest, AnyFileUpToTheLimitLoadsIntoLinesWithoutLineEnds) {
  TemporaryDirectory directory;
  testing::TestHost host;
  Console console(host);
  FileErrorState errors;
  FileServices files(errors, ThisSystemsFiles());
  std::mt19937 random(12);
  for (int n = 0; n < 300; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    const std::vector<std::uint8_t> text = RandomText(random, kLargestText);
    testing::WriteBytes("text.jbx", std::string(text.begin(), text.end()));

    FastFile loader(files);
    const std::int16_t count = loader.LoadTextFile("text.jbx");
    if (text.empty()) {
      EXPECT_EQ(count, 0);
      EXPECT_NE(errors.FileError(), 0);
      continue;
    }
    ASSERT_EQ(errors.FileError(), 0);
    ASSERT_GE(count, 1);
    StringArray lines(1, count);
    loader.FetchLines(console, lines);
    EXPECT_EQ(errors.FileError(), 0) << "an array sized by the count holds every line";
    EXPECT_FALSE(loader.HasLoadBuffer());
    std::size_t characters = 0;
    for (int i = 1; i <= count; ++i) {
      EXPECT_EQ(lines[i].find('\r'), std::string::npos) << "line " << i;
      characters += lines[i].size();
    }
    EXPECT_LE(characters, text.size());
    EXPECT_EQ(files.OpenHandleCount(), 0u);
  }
}

TEST(LoaderFuzzTest, FilesPastTheLimitAreRefused) {
  TemporaryDirectory directory;
  FileErrorState errors;
  FileServices files(errors, ThisSystemsFiles());
  for (const std::size_t size : {std::size_t{65536}, std::size_t{65537}, std::size_t{200000}}) {
    testing::WriteBytes("large.jbx", std::string(size, 'a'));
    FastFile loader(files);
    EXPECT_EQ(loader.LoadTextFile("large.jbx"), 0) << size;
    EXPECT_NE(errors.FileError(), 0) << size;
    EXPECT_FALSE(loader.HasLoadBuffer()) << size;
  }
}

}  // namespace
}  // namespace jotbox
