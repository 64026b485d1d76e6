// The comm dispatch as the door uses it.
#include "comm/dispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "comm/serial_comm.h"
#include "comm/stdio_comm.h"
#include "comm/telnet_comm.h"
#include "support/telnet_peer.h"
#include "support/waiting.h"

namespace {

class Dispatch : public ::testing::Test {
 protected:
  void TearDown() override { CommInstallForTest(nullptr, kLocalLine); }
};

TEST_F(Dispatch, WithoutALineEveryProcedureIsSafe) {
  CommUnitInit();
  ASSERT_EQ(ActiveComm, nullptr);
  EXPECT_FALSE(CommCarrier());
  EXPECT_FALSE(CommCharAvailable());
  EXPECT_FALSE(CommSendChar('x'));
  EXPECT_EQ(CommGetChar(), '\0');
  EXPECT_FALSE(CommOpenPort(1, 38400, 8, 'N', 1));
  CommOpenHandle(platform::LineHandleFromNumber(5));
  CommSetDtr(false);
  CommClose();
  ReaderThreadEntry(nullptr);  // no object: return at once
  WriterThreadEntry(nullptr);
}

TEST_F(Dispatch, KindsWithNoDriverMakeNoObject) {
  for (int kind : {0, 4, 99, -1}) {
    CommCreate(kind);
    EXPECT_EQ(ActiveComm, nullptr) << kind;
    EXPECT_EQ(ActiveCommType, kind);
    EXPECT_FALSE(CommCarrier());
  }
}

TEST_F(Dispatch, SerialAndStandardIoKindsMakeTheirLines) {
  CommCreate(kSerialLine);
  EXPECT_EQ(ActiveCommType, kSerialLine);
  EXPECT_NE(dynamic_cast<SerialComm*>(ActiveComm), nullptr);
  CommCreate(kStdioLine);
  EXPECT_EQ(ActiveCommType, kStdioLine);
  EXPECT_NE(dynamic_cast<StdioComm*>(ActiveComm), nullptr);
}

TEST_F(Dispatch, TelnetKindMakesATelnetLine) {
  CommCreate(kTelnetLine);
  EXPECT_EQ(ActiveCommType, kTelnetLine);
  EXPECT_NE(dynamic_cast<TelnetComm*>(ActiveComm), nullptr);
  EXPECT_TRUE(CommOpenPort(1, 38400, 8, 'N', 1));  // a telnet line has no port to open
}

TEST_F(Dispatch, ATelnetSessionThroughTheProcedures) {
  auto [door, caller] = MakeLoopbackPair();
  TelnetPeer peer(caller);
  CommCreate(kTelnetLine);
  CommOpenHandle(platform::LineHandleFromNumber(door));
  ASSERT_TRUE(ActiveComm->InitSucceeded());
  EXPECT_TRUE(CommCarrier());
  for (char c : std::string("Hi")) EXPECT_TRUE(CommSendChar(c));
  const std::string wire = peer.ReadUntil("Hi", kHangMs);
  EXPECT_EQ(UnescapeTelnet(wire), "Hi");

  ASSERT_TRUE(peer.Send("1"));
  ASSERT_TRUE(WaitUntil([] { return CommCharAvailable(); }, kHangMs));
  EXPECT_EQ(CommGetChar(), '1');

  CommSetDtr(false);  // the sysop's hang-up
  EXPECT_FALSE(CommCarrier());
  EXPECT_TRUE(peer.WaitClosed(kHangMs));
}

TEST_F(Dispatch, InstalledObjectIsWhatTheProceduresReach) {
  TelnetComm line;
  CommInstallForTest(&line, kTelnetLine);
  EXPECT_EQ(ActiveComm, &line);
  EXPECT_TRUE(CommCarrier());  // constructed connected, no socket yet
  CommInstallForTest(nullptr, kLocalLine);
  EXPECT_EQ(ActiveComm, nullptr);
}

}  // namespace
