/*
 * Tests how files are opened, measured, read and closed through small handle numbers, and how host
 * errors become reported numbers. OpenFile hands out a handle, ReadBlock and FileSize use it, and
 * CloseFile gives it back; the outcome of each lands in the FileErrorState the services were built
 * with, so it must be read before the next call. Real files cover most of this, and a file system
 * with a planted fault covers failing reads. The last tests follow an errno through
 * ClassifySystemError to its number and check both code tables.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "console/files/dos_errors.h"
#include "console/files/errno_mappings.h"
#include "console/files/file_services.h"
#include "host/posix_file_system.h"
#include "support/case_names.h"
#include "support/errno_names.h"
#include "support/failing_file_system.h"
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
  PosixFileSystem file_system;
  FileErrorState errors;
  FileServices files{errors, file_system};

  // The starting 0 is neither the -1 of a failed open nor a handle that an open gives, which is 5
  // or more, so a call that left the variable alone would show.
  std::int16_t Open(const std::string& name) {
    std::int16_t handle = 0;
    files.OpenFile(name, handle);
    return handle;
  }
};

TEST(FileErrorStateTest, FileErrorIsMinusOneForAnyNumberAndQueriesChangeNothing) {
  FileErrorState errors;
  EXPECT_EQ(errors.FileError(), 0);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  errors.SetFileError(62);
  EXPECT_EQ(errors.FileError(), -1);
  // Asked twice, because reading the state must not clear it.
  EXPECT_EQ(errors.FileError(), -1);
  EXPECT_EQ(errors.FileErrorNumber(), 62);
  errors.SetFileError(0);
  EXPECT_EQ(errors.FileError(), 0);
}

TEST_F(FileServicesTest, OpenFileGivesAHandleAboveTheStandardDevicesAndResetsTheError) {
  WriteBytes("a.txt", "abc");
  errors.SetFileError(99);
  const std::int16_t handle = Open("a.txt");
  EXPECT_GE(handle, 5);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(files.OpenHandleCount(), 1u);
  files.CloseFile(handle);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST_F(FileServicesTest, HandlesStartAtFiveAndAreReused) {
  WriteBytes("a.txt", "abc");
  const std::int16_t first = Open("a.txt");
  const std::int16_t second = Open("a.txt");
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 6);
  files.CloseFile(first);
  // Handle 6 is still open, so this is the lowest free number being reused. A handle kept after
  // its close may thus come to mean another file.
  EXPECT_EQ(Open("a.txt"), 5);
}

TEST_F(FileServicesTest, OpenFileNeverCreatesAFile) {
  EXPECT_EQ(Open("new.txt"), -1);
  EXPECT_EQ(errors.FileErrorNumber(), 53);
  EXPECT_FALSE(testing::Exists("new.txt"));
}

struct OpenFailureCase {
  const char* title;
  std::string name;
  std::int16_t error_number;
};

// FileServicesTest already is a gtest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OpenFileFailureTest : public FileServicesTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFileFailureTest, GivesHandleMinusOneAndTheErrorNumber) {
  std::filesystem::create_directory("sub.jbx");
  WriteBytes("plain.txt", "abc");
  std::filesystem::create_symlink("plain.txt", "link.jbx");
  // The pipe has no writer: an open that waited for one would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo("pipe.jbx", 0666), 0);
  std::int16_t handle = 7;
  files.OpenFile(GetParam().name, handle);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(errors.FileErrorNumber(), GetParam().error_number);
  EXPECT_EQ(errors.FileError(), -1);
}

// The explicit length 7 keeps the NUL inside the std::string; as a C string the name would end at
// a.txt. A missing folder gives 53 like a missing file, whereas a file standing where a folder is
// needed gives 76.
INSTANTIATE_TEST_SUITE_P(Failures, OpenFileFailureTest,
                         ::testing::Values(OpenFailureCase{"Missing", "missing.txt", 53},
                                           OpenFailureCase{"Folder", "sub.jbx", 75}, OpenFailureCase{"Empty", "", 64},
                                           OpenFailureCase{"Name65Long", std::string(65, 'a'), 64},
                                           // 64 characters reach the host
                                           OpenFailureCase{"Name64Long", std::string(64, 'a'), 53},
                                           OpenFailureCase{"WithNul", std::string("a.txt\0b", 7), 64},
                                           OpenFailureCase{"InMissingFolder", "missing/a.txt", 53},
                                           OpenFailureCase{"UnderAFile", "plain.txt/a.txt", 76},
                                           // Only a regular file is opened: a link is never followed, and a
                                           // pipe would never give an end of file.
                                           OpenFailureCase{"Link", "link.jbx", 75},
                                           OpenFailureCase{"Pipe", "pipe.jbx", 75}),
                         [](const auto& info) { return std::string(info.param.title); });

// Nothing is written through a handle: a note on a read-only drive, without
// write bits, or in a folder that may not be written, is read like any other,
// by root and by an ordinary user alike.
TEST_F(FileServicesTest, OpenFileReadsAFileThatMayNotBeWritten) {
  std::filesystem::create_directory("locked");
  // Written before the write bits are taken away, since an ordinary user could not create it in
  // the folder afterwards.
  WriteBytes("locked/ro.txt", "abc");
  ::chmod("locked/ro.txt", 0444);
  ::chmod("locked", 0555);
  // Runs in a child process, so it builds its own services and returns what it saw as text: 1 for
  // a handle of 5 or more, the error number, and the bytes. After a failed open the bytes stay
  // NUL.
  const auto read_back = [] {
    FileErrorState child_errors;
    FileServices child_files(child_errors, ThisSystemsFiles());
    std::int16_t handle = 0;
    child_files.OpenFile("locked/ro.txt", handle);
    std::string bytes(3, '\0');
    if (handle >= 0) child_files.ReadBlock(handle, reinterpret_cast<std::uint8_t*>(bytes.data()), 3);
    // Read before CloseFile, which sets the number anew.
    const std::int16_t error = child_errors.FileErrorNumber();
    if (handle >= 0) child_files.CloseFile(handle);
    return std::to_string(handle >= 5) + " " + std::to_string(error) + " " + bytes;
  };
  // Root passes the permission checks whatever the write bits say, so only the run with dropped
  // privileges shows that the open asks for reading alone.
  for (const Privileges privileges : {Privileges::kKeep, Privileges::kDrop}) {
    EXPECT_EQ(RunInChild(read_back, privileges), "1 0 abc") << (privileges == Privileges::kDrop ? "nobody" : "root");
  }
}

TEST_F(FileServicesTest, ADeviceThatIsNotThereIsADriveNotReady) {
  // Opening a socket is refused by the host as a device without a unit.
  const int socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket_fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "dev.jbx");
  ASSERT_EQ(::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(Open("dev.jbx"), -1);
  EXPECT_EQ(errors.FileErrorNumber(), 71);
  ::close(socket_fd);
}

TEST_F(FileServicesTest, FileSizeLeavesThePositionWhereItWas) {
  WriteBytes("a.txt", "0123456789abcdef");
  const std::int16_t handle = Open("a.txt");
  std::array<std::uint8_t, 4> bytes{};
  files.ReadBlock(handle, bytes.data(), 4);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");
  EXPECT_EQ(files.FileSize(handle), 16);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  // Goes on at byte 4. Had FileSize left the position at the end, this read would find nothing.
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
  // A filler that differs from the file's x shows where the delivery stopped: byte 40 is the first
  // one left alone.
  bytes.fill(0xEE);
  files.ReadBlock(handle, bytes.data(), 100);
  EXPECT_EQ(errors.FileErrorNumber(), 62);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 40), forty);
  EXPECT_EQ(bytes[40], 0xEE);
  files.CloseFile(handle);
}

TEST_F(FileServicesTest, AReadOfZeroBytesIsRefusedWith83) {
  WriteBytes("a.txt", "abc");
  const std::int16_t handle = Open("a.txt");
  std::array<std::uint8_t, 3> bytes{};
  files.ReadBlock(handle, bytes.data(), 0);
  // A length of 0 counts as an error, so a caller with nothing to read has to skip the call.
  EXPECT_EQ(errors.FileErrorNumber(), 83);
  files.ReadBlock(handle, bytes.data(), 3);  // nothing was read before
  EXPECT_EQ(errors.FileErrorNumber(), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
  files.CloseFile(handle);
}

TEST_F(FileServicesTest, CloseFileRefusesTheStandardDeviceHandles) {
  WriteBytes("a.txt", "abc");
  const std::int16_t handle = Open("a.txt");
  for (std::int16_t device = 0; device <= 4; ++device) {
    files.CloseFile(device);
    EXPECT_EQ(errors.FileErrorNumber(), 52) << device;
  }
  EXPECT_EQ(files.OpenHandleCount(), 1u);
  // Had the numbers been passed straight to the host as descriptors, 0 to 2 would now be closed
  // and F_GETFD would fail.
  for (int fd = 0; fd <= 2; ++fd) EXPECT_NE(::fcntl(fd, F_GETFD), -1) << fd;
  files.CloseFile(handle);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
}

TEST_F(FileServicesTest, CloseFileOfMinusOneGoesToTheHostAndFails) {
  // The -1 of a failed open ends up here if a caller closes without looking. The close reports 52
  // and so replaces the number the open left.
  files.CloseFile(-1);
  EXPECT_EQ(errors.FileErrorNumber(), 52);
}

TEST_F(FileServicesTest, ClosingTwiceFailsTheSecondTime) {
  WriteBytes("a.txt", "abc");
  const std::int16_t handle = Open("a.txt");
  files.CloseFile(handle);
  // No file is opened in between, so the handle is unused and refused. Had it been handed out
  // again, this close would hit the new file.
  files.CloseFile(handle);
  EXPECT_EQ(errors.FileErrorNumber(), 52);
}

TEST_F(FileServicesTest, FilesLeftOpenAreClosedWithTheServices) {
  WriteBytes("a.txt", "abc");
  const std::size_t before = OpenDescriptorCount();
  {
    FileErrorState scoped_errors;
    FileServices scoped(scoped_errors, ThisSystemsFiles());
    std::int16_t handle = 0;
    scoped.OpenFile("a.txt", handle);
    // Overwrites the first handle, which can no longer be closed by number from here; only the end
    // of the services closes it.
    scoped.OpenFile("a.txt", handle);
    EXPECT_EQ(OpenDescriptorCount(), before + 2);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(FileServicesTest, AReadFaultIsADeviceErrorWithItsNumber) {
  WriteBytes("a.txt", "abc");
  // Reads fail as a disk with a bad sector does.
  testing::FailingFileSystem bad_sector;
  // Only reading is made to fail, so the open below succeeds and the fault first shows in
  // ReadBlock.
  bad_sector.faults.read = EIO;
  FileServices faulty(errors, bad_sector);
  std::int16_t handle = 0;
  faulty.OpenFile("a.txt", handle);
  ASSERT_EQ(errors.FileErrorNumber(), 0);
  std::array<std::uint8_t, 3> bytes{};
  faulty.ReadBlock(handle, bytes.data(), 3);
  EXPECT_EQ(errors.FileErrorNumber(), 57);
  faulty.CloseFile(handle);
  EXPECT_EQ(errors.FileErrorNumber(), 0);
}

struct SystemErrorCase {
  int errno_value;
  // Tells a failure of the device from one of the request. The numbers expected with true occur in
  // the critical table below, those with false in the DOS table.
  bool device;
  std::int16_t error_number;
};

class SystemErrorTest : public ::testing::TestWithParam<SystemErrorCase> {};

TEST_P(SystemErrorTest, MapsOntoTheDosCodesAndTheirNumbers) {
  const ServiceFailure failure = ClassifySystemError(GetParam().errno_value);
  EXPECT_EQ(failure.device, GetParam().device);
  EXPECT_EQ(NumberOf(failure.Number()), GetParam().error_number);
}

// Errors as different as ENOSPC, EINVAL and EPIPE share 57, the number of a plain EIO. An errno of
// 0 is no failure and has to stay 0.
INSTANTIATE_TEST_SUITE_P(Errnos, SystemErrorTest,
                         ::testing::Values(SystemErrorCase{ENOENT, false, 53}, SystemErrorCase{ENOTDIR, false, 76},
                                           SystemErrorCase{ENAMETOOLONG, false, 76}, SystemErrorCase{EMFILE, false, 78},
                                           SystemErrorCase{ENFILE, false, 78}, SystemErrorCase{EACCES, false, 75},
                                           SystemErrorCase{EPERM, false, 75}, SystemErrorCase{EISDIR, false, 75},
                                           SystemErrorCase{EBADF, false, 52}, SystemErrorCase{ENOMEM, false, 127},
                                           SystemErrorCase{EROFS, true, 70}, SystemErrorCase{EIO, true, 57},
                                           SystemErrorCase{ENXIO, true, 71}, SystemErrorCase{ENODEV, true, 71},
                                           SystemErrorCase{ENOTCONN, true, 71}, SystemErrorCase{ELOOP, true, 57},
                                           SystemErrorCase{0, false, 0}, SystemErrorCase{ENOSPC, true, 57},
                                           SystemErrorCase{EEXIST, true, 57}, SystemErrorCase{ETXTBSY, true, 57},
                                           SystemErrorCase{EINVAL, true, 57}, SystemErrorCase{ETIMEDOUT, true, 57},
                                           SystemErrorCase{EPIPE, true, 57}, SystemErrorCase{EBUSY, false, 86}),
                         [](const auto& info) { return testing::ErrnoName(info.param.errno_value); });

TEST(DosErrorTablesTest, EveryCodeHasItsNumber) {
  // The position is the code, so codes 0 to 33 are covered. Code 2 gives 53, the number also
  // expected for ENOENT above, and code 31 gives 86, as for EBUSY.
  constexpr std::array<std::int16_t, 34> kDosNumbers = {
      0,  127, 53, 76, 78, 75, 52, 127, 127, 127, 127, 127, 127, 127, 127, 77, 75,
      74, 53,  64, 58, 61, 67, 62, 80,  81,  82,  83,  84,  73,  85,  86,  87, 127,
  };
  for (std::size_t code = 0; code < kDosNumbers.size(); ++code) {
    EXPECT_EQ(NumberOf(DosErrorNumber(DosCode{static_cast<std::uint8_t>(code)})), kDosNumbers[code]) << code;
  }
  // A separate numbering: code 2 gives 71 here but 53 in the DOS table, so the two kinds of code
  // must not be mixed.
  constexpr std::array<std::int16_t, 14> kCriticalNumbers = {70, 68, 71, 57, 57, 57, 57, 72, 57, 27, 25, 57, 57, 127};
  for (std::size_t code = 0; code < kCriticalNumbers.size(); ++code) {
    EXPECT_EQ(NumberOf(CriticalErrorNumber(CriticalCode{static_cast<std::uint8_t>(code)})), kCriticalNumbers[code])
        << code;
  }
}

TEST(DosErrorTablesTest, CodesBeyondTheTablesCountAsTheirLastRow) {
  EXPECT_EQ(NumberOf(DosErrorNumber(DosCode{33})), 127);
  // The DOS table ends with row 33, so 200 falls back to that row and its 127. Code 32 with 87
  // shows that the row before keeps its own number.
  EXPECT_EQ(NumberOf(DosErrorNumber(DosCode{200})), 127);
  EXPECT_EQ(NumberOf(DosErrorNumber(DosCode{32})), 87);
  EXPECT_EQ(NumberOf(DosErrorNumber(DosCode{30})), 85);
  EXPECT_EQ(NumberOf(DosErrorNumber(DosCode{31})), 86);
  EXPECT_EQ(NumberOf(DosErrorNumber(DosCode{15})), 77);
  EXPECT_EQ(NumberOf(CriticalErrorNumber(CriticalCode{9})), 27);
  EXPECT_EQ(NumberOf(CriticalErrorNumber(CriticalCode{10})), 25);
  EXPECT_EQ(NumberOf(CriticalErrorNumber(CriticalCode{13})), 127);
  EXPECT_EQ(NumberOf(CriticalErrorNumber(CriticalCode{255})), 127);
}

}  // namespace
}  // namespace jotbox
