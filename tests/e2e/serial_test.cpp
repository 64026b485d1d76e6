// The built door on a serial line it has to open itself: a DOOR.SYS that
// names a port this machine cannot open ends the door with the fossil
// message and exit code 5.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/door_process.h"
#include "support/waiting.h"

namespace {

constexpr int kExitWaitMs = kHangMs;

// A DOOR.SYS of 19 lines: the port on line 1, the speed on line 2.
std::string DoorSys(const std::string& port, const std::string& speed) {
  std::string text = port + "\r\n" + speed + "\r\n";
  for (int line = 3; line <= 18; ++line) text += "x\r\n";
  return text + "60\r\n";
}

TEST(SerialE2E, PortThatCannotBeOpenedEndsWithTheFossilMessageAndCode5) {
  // COM9 is /dev/ttyS8: missing here, or present without a UART behind it.
  const int fd = open("/dev/ttyS8", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int openError = errno;
  if (fd >= 0) {
    close(fd);
    GTEST_SKIP() << "/dev/ttyS8 is a working serial port on this machine";
  }
  ASSERT_TRUE(openError == ENOENT || openError == EIO || openError == ENXIO || openError == ENODEV)
      << openError;

  DoorInstall door("3\nnode\nSysop Name\nTest Board\n");
  door.WriteFile("node/DOOR.SYS", DoorSys("COM9:", "38400"));
  const DoorStart start;
  DoorProcess p(door, start);
  EXPECT_EQ(p.Wait(kExitWaitMs), 5) << p.StdErr();
  EXPECT_NE(p.StdErr().find("% error initializing fossil driver!"), std::string::npos)
      << p.StdErr();
}

}  // namespace
