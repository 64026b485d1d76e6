#pragma once
// A serial port for tests: the test plays the modem.  It decides what the
// port has received, how much the port takes on a write, the modem lines
// and whether the port hangs up; it reads back what the driver wrote, the
// DTR line and the line settings.
//
//   auto port = std::make_unique<FakeSerialPort>();
//   FakeSerialPort* modem = port.get();
//   SerialComm line(std::move(port));
//   line.OpenPort(2, 38400, 8, 'N', 1);
//   modem->PushInput("hi");            // the caller types
//   ... modem->Written() ...           // what the door sent
//
// Every operation is thread-safe: the driver's port thread and the test's
// thread use it at the same time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/serial.h"

class FakeSerialPort : public platform::SerialPort {
 public:
  // Every port opened or taken over gets a handle from here on.
  static constexpr int kFirstHandle = 500;

  FakeSerialPort();
  ~FakeSerialPort() override;

  // --- the test's side ---
  // Bytes the port has received; the driver reads them in order.
  void PushInput(const std::string& bytes);
  // Everything the port took from writes, in order.
  std::string Written() const;
  // Waits up to `ms` until Written() holds at least `count` bytes.
  bool WaitWritten(std::size_t count, int ms) const;
  // The port takes at most this many more bytes (-1: no limit, the start).
  void SetWriteRoom(int bytes);
  // Writes fail with this code (0: they work again).
  void FailWrites(int error);
  // The port hangs up: it reports itself gone, reads fail.
  void HangUp();
  // The carrier comes or goes; a port watched for reading reports the
  // change, as a Windows port does.
  void SetCarrier(bool on);
  // Other modem lines (platform::kModem* mask, the carrier excepted).
  void SetOtherLines(int lines);
  // The modem lines cannot be read.
  void FailModemLines(bool fail);
  // Opens fail with this code (0: they work).
  void RefuseOpen(int error);
  // A handed-over handle is refused with this code (0: accepted).
  void RefuseAdopt(int error);
  // The speed the port had before the driver set one.
  void SetSpeed(int baud);

  bool Dtr() const;
  int DtrDrops() const;  // SetDtr(false) calls
  bool IsOpen() const;   // opened or taken over, not closed
  std::vector<std::string> OpenedPaths() const;
  std::vector<int> AdoptedHandles() const;
  int ClosesOfOwnPorts() const;  // Close of a port it opened
  platform::SerialLine LastLine() const;
  int Configures() const;
  int Waits() const;  // Wait calls so far
  int Purges(bool input) const;

  // --- the driver's side ---
  bool Open(const std::string& path, int* error) override;
  bool Adopt(platform::LineHandle port, int* error) override;
  void Close() override;
  platform::LineHandle Handle() const override;
  bool SetReadTimeouts(int* error) override;
  bool Configure(const platform::SerialLine& line, int* error) override;
  bool FlowControl(bool softwareOut, bool softwareIn, bool hardware, int* error) override;
  int Speed() override;
  platform::IoResult ReadSome(void* buffer, int count) override;
  platform::IoResult WriteSome(const void* buffer, int count) override;
  int InputWaiting() override;
  int OutputWaiting() override;
  int Wait(bool forRead, bool forWrite, const platform::Event* first, const platform::Event* second,
           int ms) override;
  bool ModemLines(int* lines) override;
  bool SetDtr(bool on) override;
  bool Purge(bool input, bool output) override;
  bool Drain() override;

 private:
  // Wakes a Wait in progress: the port's state changed.
  void Kick();

  mutable std::mutex mutex_;
  mutable std::condition_variable written_;
  platform::Event kick_;
  std::string input_;
  std::string output_;
  int writeRoom_ = -1;
  int writeError_ = 0;
  bool hungUp_ = false;
  bool carrier_ = true;
  bool carrierChanged_ = false;  // since the last Wait that reported it
  int otherLines_ = 0;
  bool modemFails_ = false;
  int openError_ = 0;
  int adoptError_ = 0;
  int speed_ = 2400;
  bool dtr_ = false;
  int dtrDrops_ = 0;
  int handle_ = -1;
  bool own_ = false;
  bool usable_ = false;  // opened, or a handle taken over that is a line
  int nextHandle_ = kFirstHandle;
  std::vector<std::string> opened_;
  std::vector<int> adopted_;
  int ownCloses_ = 0;
  platform::SerialLine line_;
  int configures_ = 0;
  std::atomic<int> waits_{0};
  int inputPurges_ = 0;
  int outputPurges_ = 0;
};
