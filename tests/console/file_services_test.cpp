/*
 * Exercises the file calls that work with small numeric handles and report failure through a
 * shared FileErrorState instead of a return value. The tests make real files, links, pipes and
 * sockets, call FileServices on them and then read the error number, which each call sets anew, to
 * 0 on success. Host errors reach that number in two steps: ClassifyHostError turns an errno into
 * a DOS code and a device flag, and the flag picks the table that gives the number. The later
 * tests check these steps on their own.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "console/dos_errors.h"
#include "console/file_services.h"
#include "support/file_test_support.h"

namespace jotbox {
namespace {

using testing::OpenDescriptorCount;
using testing::Privileges;
using testing::RunInChild;
using testing::TemporaryDirectory;
using testing::WriteBytes;

class FileServicesTest : public ::testing::Test {
 protected:
  TemporaryDirectory directory;
  // Declared before the services, which are built on it and record the outcome of their calls
  // here; the tests read it after each call.
  FileErrorState errors;
  FileServices files{errors};

  // Returns the handle that OpenFile stores, which is -1 on failure; the reason is then in errors.
  std::int16_t Open(const std::string& name) {
    std::int16_t handle = 0;
    files.OpenFile(name, handle);
    return handle;
  }
};

// FileError only tells whether there is an error, as -1 or 0, and FileErrorNumber tells which.
// Reading them does not clear the error; setting 0 does.
TEST(FileErrorStateTest, FileErrorIsMinusOneForAnyNumberAndQueriesChangeNothing) {
  FileErrorState errors;
  EXPECT_EQ(errors.FileError(), 0);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  errors.SetFileError(62);
  EXPECT_EQ(errors.FileError(), -1);
  EXPECT_EQ(errors.FileError(), -1);
  EXPECT_EQ(errors.FileErrorNumber(), 62);
  errors.SetFileError(0);
  EXPECT_EQ(errors.FileError(), 0);
}

TEST_F(FileServicesTest, OpenFileGivesAHandleAboveTheStandardDevicesAndResetsTheError) {
  WriteBytes("a.txt", "abc");
  // A leftover error, which the successful open has to reset to 0.
  errors.SetFileError(99);
  const std::int16_t handle = Open("a.txt");
  EXPECT_GE(handle, 5);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(files.OpenHandleCount(), 1u);
  files.CloseFile(handle);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(files.OpenHandleCount(), 0u);
}

// Handles 0 to 4 belong to the standard devices. A closed handle is given out again first: 5 comes
// back while 6 is still open.
TEST_F(FileServicesTest, HandlesStartAtFiveAndAreReused) {
  WriteBytes("a.txt", "abc");
  const std::int16_t first = Open("a.txt");
  const std::int16_t second = Open("a.txt");
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 6);
  files.CloseFile(first);
  EXPECT_EQ(Open("a.txt"), 5);
}

TEST_F(FileServicesTest, OpenFileNeverCreatesAFile) {
  EXPECT_EQ(Open("new.txt"), -1);
  EXPECT_EQ(errors.FileErrorNumber(), 53);
  EXPECT_FALSE(testing::Exists("new.txt"));
}

// A name for OpenFile and the error number it should leave.
struct OpenFailureCase {
  std::string name;
  std::int16_t error_number;
};

class OpenFileFailureTest : public FileServicesTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFileFailureTest, GivesHandleMinusOneAndTheErrorNumber) {
  std::filesystem::create_directory("sub.jbx");
  WriteBytes("plain.txt", "abc");
  std::filesystem::create_symlink("plain.txt", "link.jbx");
  ASSERT_EQ(::mkfifo("pipe.jbx", 0666), 0);
  // Neither a failure value nor the first free handle, so the -1 checked below must have been
  // stored by the call.
  std::int16_t handle = 7;
  files.OpenFile(GetParam().name, handle);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(errors.FileErrorNumber(), GetParam().error_number);
  EXPECT_EQ(errors.FileError(), -1);
}

// A name must have 1 to 64 characters and no zero byte, otherwise the error is 64. At exactly 64
// characters the name passes, and the file is merely missing. A missing directory gives 53 like a
// missing file, but a plain file used as a directory gives 76.
INSTANTIATE_TEST_SUITE_P(
    Failures, OpenFileFailureTest,
    ::testing::Values(OpenFailureCase{"missing.txt", 53}, OpenFailureCase{"sub.jbx", 75},
                      OpenFailureCase{"", 64}, OpenFailureCase{std::string(65, 'a'), 64},
                      OpenFailureCase{std::string(64, 'a'), 53},  // 64 characters reach the host
                      OpenFailureCase{std::string("a.txt\0b", 7), 64}, OpenFailureCase{"missing/a.txt", 53},
                      OpenFailureCase{"plain.txt/a.txt", 76},
                      // Only a regular file is opened: a link is never followed, and a
                      // pipe would never give an end of file.
                      OpenFailureCase{"link.jbx", 75}, OpenFailureCase{"pipe.jbx", 75}));

TEST_F(FileServicesTest, OpenFileOfAReadOnlyFileIsAccessDeniedEvenForRoot) {
  WriteBytes("ro.txt", "abc");
  ::chmod("ro.txt", 0444);
  std::int16_t handle = 0;
  // Root passes the host's own permission check, so the refusal cannot rest on the host alone; the
  // file's mode has to count as well.
  files.OpenFile("ro.txt", handle);  // as whoever runs the tests, root included
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(errors.FileErrorNumber(), 75);
  // Repeats the open in a child without root's rights. The child builds its own services and sends
  // the outcome back as text, because its memory is not shared with the test.
  const std::string report = RunInChild(
      [] {
        FileErrorState child_errors;
        FileServices child_files(child_errors);
        std::int16_t handle = 0;
        child_files.OpenFile("ro.txt", handle);
        return std::to_string(handle) + " " + std::to_string(child_errors.FileErrorNumber());
      },
      Privileges::Drop);
  EXPECT_EQ(report, "-1 75");
}

TEST_F(FileServicesTest, ADeviceThatIsNotThereIsADriveNotReady) {
  // Opening a socket is refused by the host as a device without a unit.
  const int socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket_fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Binding creates the socket file under this name, which the open below then finds.
  std::strcpy(address.sun_path, "dev.jbx");
  ASSERT_EQ(::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(Open("dev.jbx"), -1);
  EXPECT_EQ(errors.FileErrorNumber(), 71);
  ::close(socket_fd);
}

// FileSize is called between two reads of four bytes. The second read goes on with "4567", so
// asking for the size does not disturb the sequence.
TEST_F(FileServicesTest, FileSizeLeavesThePositionWhereItWas) {
  WriteBytes("a.txt", "0123456789abcdef");
  const std::int16_t handle = Open("a.txt");
  std::array<std::uint8_t, 4> bytes{};
  files.ReadBlock(handle, bytes.data(), 4);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");
  EXPECT_EQ(files.FileSize(handle), 16);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  files.ReadBlock(handle, bytes.data(), 4);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "4567");
  files.CloseFile(handle);
}

TEST_F(FileServicesTest, FileSizeOfAHandleThatIsNotOpenIsMinusOne) {
  EXPECT_EQ(files.FileSize(42), -1);
  EXPECT_EQ(errors.FileErrorNumber(), 52);
}

TEST_F(FileServicesTest, AShortReadKeepsTheBytesDeliveredAndGives62) {
  const std::string forty(40, 'x');
  WriteBytes("a.txt", forty);
  const std::int16_t handle = Open("a.txt");
  std::array<std::uint8_t, 100> bytes;
  // A filler that the file does not contain, so bytes the read did not touch can be recognised.
  bytes.fill(0xEE);
  // Asks for 100 bytes of a file of 40. The 40 are delivered and error 62 is set, so after a short
  // read the start of the buffer is valid and the rest still holds what it held before.
  files.ReadBlock(handle, bytes.data(), 100);
  EXPECT_EQ(errors.FileErrorNumber(), 62);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 40), forty);
  EXPECT_EQ(bytes[40], 0xEE);
  files.CloseFile(handle);
}

// A count of zero is an error, not an empty success, and it leaves the position at the start of
// the file: the next read still gets "abc".
TEST_F(FileServicesTest, AReadOfZeroBytesIsRefusedWith83) {
  WriteBytes("a.txt", "abc");
  const std::int16_t handle = Open("a.txt");
  std::array<std::uint8_t, 3> bytes{};
  files.ReadBlock(handle, bytes.data(), 0);
  EXPECT_EQ(errors.FileErrorNumber(), 83);
  files.ReadBlock(handle, bytes.data(), 3);  // nothing was read before
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
  files.CloseFile(handle);
}

TEST_F(FileServicesTest, CloseFileRefusesTheStandardDeviceHandles) {
  WriteBytes("a.txt", "abc");
  const std::int16_t handle = Open("a.txt");
  // All five device handles are refused with 52, and the file opened above stays open.
  for (std::int16_t device = 0; device <= 4; ++device) {
    files.CloseFile(device);
    EXPECT_EQ(errors.FileErrorNumber(), 52) << device;
  }
  EXPECT_EQ(files.OpenHandleCount(), 1u);
  // Asks the host itself whether the process's three standard streams are still open; F_GETFD
  // fails on a closed descriptor.
  for (int fd = 0; fd <= 2; ++fd) EXPECT_NE(::fcntl(fd, F_GETFD), -1) << fd;
  files.CloseFile(handle);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
}

// A failed open leaves -1 as the handle. Closing it sets error 52 and so replaces the number the
// open had left; read that one first.
TEST_F(FileServicesTest, CloseFileOfMinusOneGoesToTheHostAndFails) {
  files.CloseFile(-1);
  EXPECT_EQ(errors.FileErrorNumber(), 52);
}

TEST_F(FileServicesTest, ClosingTwiceFailsTheSecondTime) {
  WriteBytes("a.txt", "abc");
  const std::int16_t handle = Open("a.txt");
  files.CloseFile(handle);
  // The handle is no longer in use after the first close, so this one fails like any unknown
  // handle.
  files.CloseFile(handle);
  EXPECT_EQ(errors.FileErrorNumber(), 52);
}

TEST_F(FileServicesTest, FilesLeftOpenAreClosedWithTheServices) {
  WriteBytes("a.txt", "abc");
  const std::size_t before = OpenDescriptorCount();
  {
    FileErrorState scoped_errors;
    FileServices scoped(scoped_errors);
    std::int16_t handle = 0;
    scoped.OpenFile("a.txt", handle);
    // Overwrites the first handle, so nothing in the test could close that file any more; only the
    // destructor of the services can.
    scoped.OpenFile("a.txt", handle);
    EXPECT_EQ(OpenDescriptorCount(), before + 2);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
}

// A host whose reads fail as a disk with a bad sector does.
class ReadFaultHost : public HostFiles {
 public:
  // Replaces reading only. Opening and closing still go to the real files, so the test gets as far
  // as the read and can close the handle after it.
  HostResult Read(int, std::uint8_t*, std::size_t) override { return HostResult{-1, EIO}; }
};

TEST_F(FileServicesTest, AReadFaultIsADeviceErrorWithItsNumber) {
  WriteBytes("a.txt", "abc");
  ReadFaultHost host;
  FileServices faulty(errors, host);
  std::int16_t handle = 0;
  faulty.OpenFile("a.txt", handle);
  ASSERT_EQ(errors.FileErrorNumber(), 0);
  std::array<std::uint8_t, 3> bytes{};
  faulty.ReadBlock(handle, bytes.data(), 3);
  // EIO counts as a device error and gives 57, unlike a read past the end, which gives 62.
  EXPECT_EQ(errors.FileErrorNumber(), 57);
  faulty.CloseFile(handle);
  // The failed read did not cost the handle: closing it works and clears the error.
  EXPECT_EQ(errors.FileErrorNumber(), 0);
}

// An errno value, whether it should count as a device error, and the error number at the end of
// the chain.
struct HostErrorCase {
  int errno_value;
  bool device;
  std::int16_t error_number;
};

class HostErrorTest : public ::testing::TestWithParam<HostErrorCase> {};

TEST_P(HostErrorTest, MapsOntoTheDosCodesAndTheirNumbers) {
  const HostErrorCode code = ClassifyHostError(GetParam().errno_value);
  EXPECT_EQ(code.device, GetParam().device);
  // The same code means different things in the two tables, so the device flag has to be looked at
  // before the code is turned into a number.
  const std::int16_t number = code.device ? CriticalErrorNumber(code.code) : DosErrorNumber(code.code);
  EXPECT_EQ(number, GetParam().error_number);
}

// Several errnos share a number: EACCES, EPERM and EISDIR all give 75. EROFS, EIO, ENXIO, ENODEV
// and ELOOP take the device route, where ELOOP ends at 57 just as EIO does.
INSTANTIATE_TEST_SUITE_P(
    Errnos, HostErrorTest,
    ::testing::Values(HostErrorCase{ENOENT, false, 53}, HostErrorCase{ENOTDIR, false, 76},
                      HostErrorCase{ENAMETOOLONG, false, 76}, HostErrorCase{EMFILE, false, 78},
                      HostErrorCase{ENFILE, false, 78}, HostErrorCase{EACCES, false, 75},
                      HostErrorCase{EPERM, false, 75}, HostErrorCase{EISDIR, false, 75},
                      HostErrorCase{EBADF, false, 52}, HostErrorCase{ENOMEM, false, 127},
                      HostErrorCase{EROFS, true, 70}, HostErrorCase{EIO, true, 57},
                      HostErrorCase{ENXIO, true, 71}, HostErrorCase{ENODEV, true, 71},
                      HostErrorCase{ELOOP, true, 57}));

// Code 32 still has its own number, 87, while 33 and 200 both give 127, so a code that is too
// large never reads past the table. The numbers do not simply rise with the codes: critical code 9
// gives 27 and code 10 gives 25.
TEST(DosErrorTablesTest, CodesBeyondTheTablesCountAsTheirLastRow) {
  EXPECT_EQ(DosErrorNumber(33), 127);
  EXPECT_EQ(DosErrorNumber(200), 127);
  EXPECT_EQ(DosErrorNumber(32), 87);
  EXPECT_EQ(DosErrorNumber(30), 85);
  EXPECT_EQ(DosErrorNumber(31), 86);
  EXPECT_EQ(DosErrorNumber(15), 77);
  EXPECT_EQ(CriticalErrorNumber(9), 27);
  EXPECT_EQ(CriticalErrorNumber(10), 25);
  EXPECT_EQ(CriticalErrorNumber(13), 127);
  EXPECT_EQ(CriticalErrorNumber(255), 127);
}

}  // namespace
}  // namespace jotbox
