// The built door on a serial line it has to open itself (DOOR.SYS names
// COM9), never a real port: the port names resolve in a directory the test
// gives the door.  A port that is not there ends the door with the fossil
// message and exit code 5; a pseudo-terminal there is opened and used.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/door_process.h"
#include "support/expected_bytes.h"
#include "support/waiting.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitWaitMs = kHangMs;

// A DOOR.SYS of 19 lines: the port on line 1, the speed on line 2.
std::string DoorSys(const std::string& port, const std::string& speed) {
  std::string text = port + "\r\n" + speed + "\r\n";
  for (int line = 3; line <= 18; ++line) text += "x\r\n";
  return text + "60\r\n";
}

TEST(SerialE2E, PortThatIsNotThereEndsWithTheFossilMessageAndCode5) {
  DoorInstall door("3\nnode\nSysop Name\nTest Board\n");
  door.WriteFile("node/DOOR.SYS", DoorSys("COM9:", "38400"));
  DoorStart start;  // the door's ports resolve in a directory that does not exist
  DoorProcess p(door, start);
  EXPECT_EQ(p.Wait(kExitWaitMs), 5) << p.StdErr();
  EXPECT_NE(p.StdErr().find("% error initializing fossil driver!"), std::string::npos)
      << p.StdErr();
  // The reason is the open's own, not the line settings' that failed after it.
  EXPECT_NE(p.StdErr().find("could not be opened: " + std::string(std::strerror(ENOENT))),
            std::string::npos)
      << p.StdErr();
}

TEST(SerialE2E, PseudoTerminalAsTheNamedPortIsOpenedAndUsed) {
  DoorInstall door("3\nnode\nSysop Name\nTest Board\n");
  door.WriteFile("node/DOOR.SYS", DoorSys("COM9:", "38400"));
  const int modem = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(modem, 0);
  ASSERT_EQ(grantpt(modem), 0);
  ASSERT_EQ(unlockpt(modem), 0);
  const std::string ports = door.Dir() + "ports";
  fs::create_directories(ports);
  fs::create_symlink(ptsname(modem), ports + "/ttyS8");  // COM9
  DoorStart start;
  start.serialDir = ports;
  DoorProcess p(door, start);
  // The menu reaches the modem; a pseudo-terminal has no carrier, so the
  // door ends as when the caller's modem hangs up.
  EXPECT_EQ(ReadUntil(modem, expected::kMenuEnd, kExitWaitMs), expected::kMenu);
  EXPECT_EQ(p.Wait(kExitWaitMs), 10) << p.StdErr();
  EXPECT_NE(p.StdErr().find("carrier dropped"), std::string::npos) << p.StdErr();
  close(modem);
}

}  // namespace
