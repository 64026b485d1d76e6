// Serial ports over termios: the device is opened non-blocking and every
// wait is a poll(), so no call here ever blocks without a time-out (Drain
// excepted, which is what it is for).
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/posix/call_result.h"
#include "platform/posix/descriptor.h"

namespace platform {
namespace {

struct SpeedSetting {
  int baud;
  speed_t setting;
};

// The speeds termios can set.  B0 is left out on purpose: setting it hangs
// the line up.
constexpr SpeedSetting kSpeeds[] = {
    {50, B50},           {75, B75},     {110, B110},   {134, B134},     {150, B150},
    {200, B200},         {300, B300},   {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},       {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
#ifdef B57600
    {57600, B57600},
#endif
#ifdef B115200
    {115200, B115200},
#endif
#ifdef B230400
    {230400, B230400},
#endif
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
};

bool SpeedFor(int baud, speed_t* setting) {
  for (const SpeedSetting& s : kSpeeds) {
    if (s.baud == baud) {
      *setting = s.setting;
      return true;
    }
  }
  return false;
}

int BaudOf(speed_t setting) {
  for (const SpeedSetting& s : kSpeeds) {
    if (s.setting == setting) return s.baud;
  }
  return 0;
}

tcflag_t CharacterSize(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t ParityFlags(char parity) {
  switch (parity) {
    case 'O': return PARENB | PARODD;
    case 'E': return PARENB;
#ifdef CMSPAR
    case 'M': return PARENB | PARODD | CMSPAR;
#endif
    default: return 0;
  }
}

tcflag_t AllParityFlags() {
#ifdef CMSPAR
  return PARENB | PARODD | CMSPAR;
#else
  return PARENB | PARODD;
#endif
}

// What cfmakeraw does, written out: no echo, no line editing, no signal
// keys, bytes out exactly as written, no CR/LF translation, no software
// flow control.
void MakeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
#ifdef IUCLC
  t.c_iflag &= ~static_cast<tcflag_t>(IUCLC);
#endif
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
}

int ReadSettings(int fd, termios* t) {
  for (;;) {
    if (tcgetattr(fd, t) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int WriteSettings(int fd, const termios& t) {
  for (;;) {
    if (tcsetattr(fd, TCSANOW, &t) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Stores `code` for the caller; true when it is 0 (no error).
bool Report(int code, int* error) {
  if (error != nullptr) *error = code;
  return code == 0;
}

// A terminal reports itself writable only while fewer than 256 bytes wait
// in its driver, and a serial driver's transmit buffer holds a page: a write
// of at most this many bytes then fits at once, even on a blocking
// descriptor.
constexpr int kBlockingWriteChunk = 256;

int PollTimeout(std::int64_t deadline) {
  std::int64_t left = deadline - MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

class PosixSerialPort : public SerialPort {
 public:
  ~PosixSerialPort() override { Close(); }

  bool Open(const std::string& path, int* error) override {
    Close();
    int fd = -1;
    do {
      fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Report(errno, error);
    if (!isatty(fd)) {
      const int code = errno;
      close(fd);
      return Report(code != 0 ? code : ENOTTY, error);
    }
    // Nobody else may open the port while the door has it.
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    adopted_ = false;
    blocking_ = false;
    usable_ = true;
    return Report(0, error);
  }

  // The board's descriptor keeps its file status flags: they belong to the
  // open file the board shares, and the door leaves without closing it.
  // If it blocks, every read and write here is made safe by a look first.
  bool Adopt(LineHandle port, int* error) override {
    Close();
    const int fd = DescriptorOf(port);
    fd_ = fd;
    adopted_ = true;
    if (fd < 0) return Report(EBADF, error);
    if (!isatty(fd)) return Report(errno != 0 ? errno : ENOTTY, error);
    const int flags = fcntl(fd, F_GETFL);
    blocking_ = flags < 0 || (flags & O_NONBLOCK) == 0;
    usable_ = true;
    return Report(0, error);
  }

  void Close() override {
    if (fd_ >= 0 && !adopted_) close(fd_);
    fd_ = -1;
    adopted_ = false;
    usable_ = false;
    blocking_ = false;
  }

  LineHandle Handle() const override { return HandleOfDescriptor<LineHandleKind>(fd_); }

  bool SetReadTimeouts(int* error) override {
    termios t{};
    if (int code = ReadSettings(fd_, &t); code != 0) return Report(code, error);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return Report(WriteSettings(fd_, t), error);
  }

  bool Configure(const SerialLine& line, int* error) override {
    termios t{};
    if (int code = ReadSettings(fd_, &t); code != 0) return Report(code, error);
    MakeRaw(t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CLOCAL | AllParityFlags());
    t.c_cflag |= CharacterSize(line.dataBits) | ParityFlags(line.parity) | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    bool speedRefused = false;
    if (line.baud >= 0) {
      speed_t setting = 0;
      if (SpeedFor(line.baud, &setting)) {
        cfsetispeed(&t, setting);
        cfsetospeed(&t, setting);
      } else {
        speedRefused = true;
      }
    }
    if (int code = WriteSettings(fd_, t); code != 0) return Report(code, error);
    // A line without modem lines (a pseudo-terminal) has no DTR to raise.
    SetDtr(true);
    return Report(speedRefused ? EINVAL : 0, error);
  }

  bool FlowControl(bool softwareOut, bool softwareIn, bool hardware, int* error) override {
    termios t{};
    if (int code = ReadSettings(fd_, &t); code != 0) return Report(code, error);
    if (softwareOut) t.c_iflag |= IXON;
    if (softwareIn) t.c_iflag |= IXOFF;
#ifdef CRTSCTS
    if (hardware) t.c_cflag |= CRTSCTS;
#else
    (void)hardware;
#endif
    return Report(WriteSettings(fd_, t), error);
  }

  int Speed() override {
    termios t{};
    if (ReadSettings(fd_, &t) != 0) return 0;
    return BaudOf(cfgetospeed(&t));
  }

  IoResult ReadSome(void* buffer, int count) override {
    if (!usable_) return Unusable();
    if (count <= 0 || (blocking_ && !ReadyNow(POLLIN))) return IoResult{};
    for (;;) {
      const ssize_t n = read(fd_, buffer, static_cast<std::size_t>(count));
      if (n < 0 && errno == EINTR) continue;
      return CallResult(n);
    }
  }

  IoResult WriteSome(const void* buffer, int count) override {
    if (!usable_) return Unusable();
    if (count <= 0 || (blocking_ && !ReadyNow(POLLOUT))) return IoResult{};
    if (blocking_ && count > kBlockingWriteChunk) count = kBlockingWriteChunk;
    for (;;) {
      const ssize_t n = write(fd_, buffer, static_cast<std::size_t>(count));
      if (n < 0 && errno == EINTR) continue;
      return CallResult(n);
    }
  }

  int InputWaiting() override {
    int n = 0;
    return ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
  }

  int OutputWaiting() override {
    int n = 0;
    return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
  }

  int Wait(bool forRead, bool forWrite, const Event* first, const Event* second, int ms) override {
    const std::int64_t deadline = MonotonicMs() + (ms > 0 ? ms : 0);
    pollfd fds[3];
    for (;;) {
      nfds_t n = 0;
      int portIndex = -1;
      int firstIndex = -1;
      int secondIndex = -1;
      if (usable_ && (forRead || forWrite)) {
        portIndex = static_cast<int>(n);
        const short events = static_cast<short>((forRead ? POLLIN : 0) | (forWrite ? POLLOUT : 0));
        fds[n++] = {fd_, events, 0};
      }
      if (EventDescriptor(first) >= 0) {
        firstIndex = static_cast<int>(n);
        fds[n++] = {EventDescriptor(first), POLLIN, 0};
      }
      if (EventDescriptor(second) >= 0) {
        secondIndex = static_cast<int>(n);
        fds[n++] = {EventDescriptor(second), POLLIN, 0};
      }
      int r = poll(fds, n, PollTimeout(deadline));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return 0;
      int mask = 0;
      if (portIndex >= 0) {
        const short got = fds[portIndex].revents;
        if ((got & (POLLHUP | POLLERR | POLLNVAL)) != 0) mask |= kPortGone;
        if ((got & POLLIN) != 0) mask |= kPortReadable;
        if ((got & POLLOUT) != 0) mask |= kPortWritable;
      }
      if (firstIndex >= 0 && fds[firstIndex].revents != 0) mask |= kFirstEventSet;
      if (secondIndex >= 0 && fds[secondIndex].revents != 0) mask |= kSecondEventSet;
      return mask;
    }
  }

  bool ModemLines(int* lines) override {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return false;
    int mask = 0;
    if ((bits & TIOCM_CTS) != 0) mask |= kModemCts;
    if ((bits & TIOCM_DSR) != 0) mask |= kModemDsr;
    if ((bits & TIOCM_RNG) != 0) mask |= kModemRing;
    if ((bits & TIOCM_CAR) != 0) mask |= kModemCarrier;
    *lines = mask;
    return true;
  }

  bool SetDtr(bool on) override {
    int bit = TIOCM_DTR;
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
  }

  bool Purge(bool input, bool output) override {
    if (!input && !output) return true;
    const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    return tcflush(fd_, which) == 0;
  }

  bool Drain() override {
    for (;;) {
      if (tcdrain(fd_) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

 private:
  // Readable (or writable) right now, or gone, so that a read (or write)
  // on a blocking descriptor returns at once.
  bool ReadyNow(short events) const {
    pollfd p{fd_, events, 0};
    for (;;) {
      const int r = poll(&p, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      return r > 0;
    }
  }

  // A descriptor that is no serial line is never read or written: it may
  // be one of the board's files.
  static IoResult Unusable() { return IoFailure(EBADF); }

  int fd_ = -1;
  bool adopted_ = false;
  bool usable_ = false;    // opened or adopted as a serial line
  bool blocking_ = false;  // an adopted descriptor that blocks
};

}  // namespace

std::unique_ptr<SerialPort> MakeSerialPort() { return std::make_unique<PosixSerialPort>(); }

// COM1 is the first serial device, /dev/ttyS0.
//
// A test seam, and the only thing the door reads from its environment:
// DOOR_TEST_SERIAL_DIR names the directory the port names resolve in
// instead of /dev, so that tests hand the door pseudo-terminals (or a
// directory with nothing in it) and no test ever opens a real serial port.
// The door is configured by its files and command line alone; a board
// never sets this.
std::string SerialDevicePath(int number) {
  if (number < 1) return std::string();
  const char* testDirectory = std::getenv("DOOR_TEST_SERIAL_DIR");
  const std::string directory =
      testDirectory != nullptr && *testDirectory != '\0' ? testDirectory : "/dev";
  return directory + "/ttyS" + std::to_string(number - 1);
}

}  // namespace platform
