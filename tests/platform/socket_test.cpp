// The platform's TCP sockets as a board and its caller use them: listen,
// connect, accept, data both ways without waiting, and the waits that say
// when a socket (or an event beside it) is ready.
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/event.h"

namespace {

constexpr int kWaitMs = 30000;

// A connection on 127.0.0.1: the listener, the board's end, the caller's.
struct Connection {
  Connection() {
    int error = 0;
    int port = 0;
    listener = platform::ListenTcp("127.0.0.1", 0, &port, &error);
    caller = platform::ConnectTcp("127.0.0.1", port, kWaitMs, &error);
    board = platform::AcceptTcp(listener, kWaitMs, &error, &peer);
  }
  ~Connection() {
    for (platform::SocketHandle s : {caller, board, listener}) platform::SocketClose(s);
  }
  platform::SocketHandle listener;
  platform::SocketHandle caller;
  platform::SocketHandle board;
  std::string peer;
};

std::string ReceiveAll(platform::SocketHandle s, std::size_t want) {
  std::string got;
  char block[256];
  while (got.size() < want) {
    if (platform::WaitSocket(s, false, nullptr, kWaitMs) == 0) break;
    const platform::IoResult r = platform::SocketReceive(s, block, sizeof block);
    if (r.Failed() || (r.count == 0 && r.error == platform::IoError::None)) break;
    got.append(block, static_cast<std::size_t>(r.count));
  }
  return got;
}

TEST(Sockets, ACallerConnectsAndBytesGoBothWays) {
  Connection c;
  ASSERT_TRUE(c.listener.Valid());
  ASSERT_TRUE(c.caller.Valid());
  ASSERT_TRUE(c.board.Valid());
  EXPECT_EQ(c.peer.rfind("127.0.0.1:", 0), 0u) << c.peer;
  ASSERT_TRUE(platform::SocketSendAll(c.caller, "hello", 5, kWaitMs));
  EXPECT_EQ(ReceiveAll(c.board, 5), "hello");
  ASSERT_TRUE(platform::SocketSendAll(c.board, "back", 4, kWaitMs));
  EXPECT_EQ(ReceiveAll(c.caller, 4), "back");
}

TEST(Sockets, AReceiveWithNothingThereDoesNotWait) {
  Connection c;
  char byte = 0;
  const platform::IoResult r = platform::SocketReceive(c.board, &byte, 1);
  EXPECT_EQ(r.error, platform::IoError::WouldBlock);
  EXPECT_FALSE(platform::SocketReadableNow(c.board));
}

TEST(Sockets, AClosedPeerReadsAsTheEnd) {
  Connection c;
  platform::SocketClose(c.caller);
  c.caller = platform::SocketHandle();
  ASSERT_NE(platform::WaitSocket(c.board, false, nullptr, kWaitMs), 0);
  EXPECT_TRUE(platform::SocketReadableNow(c.board));
  char byte = 0;
  const platform::IoResult r = platform::SocketReceive(c.board, &byte, 1);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.error, platform::IoError::None);
}

TEST(Sockets, WaitSocketEndsForTheEventToo) {
  Connection c;
  platform::Event wake;
  ASSERT_TRUE(wake.Create(false));
  EXPECT_EQ(platform::WaitSocket(c.board, false, &wake, 50), 0);
  wake.Set();
  EXPECT_EQ(platform::WaitSocket(c.board, false, &wake, kWaitMs), platform::kEventSet);
  ASSERT_TRUE(platform::SocketSendAll(c.caller, "x", 1, kWaitMs));
  EXPECT_NE(platform::WaitSocket(c.board, false, &wake, kWaitMs) & platform::kSocketReady, 0);
}

TEST(Sockets, WaitSocketsMarksEveryReadySource) {
  Connection c;
  platform::Event wake;
  ASSERT_TRUE(wake.Create(false));
  platform::SocketWatch watches[3];
  watches[0].socket = c.board;
  watches[1].socket = c.listener;
  watches[2].handle = wake.Waitable();
  EXPECT_EQ(platform::WaitSockets(watches, 3, 50), 0);

  ASSERT_TRUE(platform::SocketSendAll(c.caller, "x", 1, kWaitMs));
  ASSERT_EQ(platform::WaitSockets(watches, 3, kWaitMs), 1);
  EXPECT_TRUE(watches[0].ready);
  EXPECT_FALSE(watches[1].ready);
  EXPECT_FALSE(watches[2].ready);

  wake.Set();
  EXPECT_GE(platform::WaitSockets(watches, 3, kWaitMs), 1);
  EXPECT_TRUE(watches[2].ready);
  char byte = 0;
  EXPECT_EQ(platform::SocketReceive(c.board, &byte, 1).count, 1);
}

TEST(Sockets, TheListenerIsReadyWhenACallerWaitsToBeAccepted) {
  int error = 0;
  int port = 0;
  const platform::SocketHandle listener = platform::ListenTcp("127.0.0.1", 0, &port, &error);
  ASSERT_TRUE(listener.Valid());
  platform::SocketWatch watch;
  watch.socket = listener;
  EXPECT_EQ(platform::WaitSockets(&watch, 1, 50), 0);
  const platform::SocketHandle caller = platform::ConnectTcp("127.0.0.1", port, kWaitMs, &error);
  ASSERT_TRUE(caller.Valid());
  EXPECT_EQ(platform::WaitSockets(&watch, 1, kWaitMs), 1);
  EXPECT_TRUE(watch.ready);
  const platform::SocketHandle board = platform::AcceptTcp(listener, 0, &error);
  EXPECT_TRUE(board.Valid());
  for (platform::SocketHandle s : {caller, board, listener}) platform::SocketClose(s);
}

}  // namespace
