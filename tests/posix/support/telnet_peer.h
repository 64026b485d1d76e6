#pragma once
// The caller's end of a telnet line for tests: a real TCP connection on
// 127.0.0.1 (or any connected descriptor), with reads bounded by time.
//
//   auto [door, caller] = MakeLoopbackPair();
//   TelnetPeer peer(caller);                 // owns the descriptor
//   peer.Send("1");
//   std::string wire = peer.ReadUntil("Press", 2000);
//   EXPECT_NE(UnescapeTelnet(wire).find("Press"), std::string::npos);
#include <string>
#include <utility>

class TelnetPeer {
 public:
  // Wraps a connected descriptor and closes it when destroyed.
  explicit TelnetPeer(int fd);
  ~TelnetPeer();
  TelnetPeer(const TelnetPeer&) = delete;
  TelnetPeer& operator=(const TelnetPeer&) = delete;

  // Connects to 127.0.0.1:port, retrying until `ms` have passed (a server
  // that is still starting).  Fd() is -1 when it never connected.
  static TelnetPeer Connect(int port, int ms = 5000);
  TelnetPeer(TelnetPeer&& other) noexcept;

  int Fd() const { return fd_; }
  bool Connected() const { return fd_ >= 0; }

  // Sends every byte (waiting at most `ms` for room).  False when the
  // connection refused them.
  bool Send(const std::string& bytes, int ms = 5000);
  // Everything that arrives within `ms`.
  std::string ReadFor(int ms);
  // Reads until what arrived contains `needle` or `ms` have passed, and
  // returns what arrived up to and including the needle (everything read,
  // when it never came); bytes after the needle stay for the next read.
  std::string ReadUntil(const std::string& needle, int ms);
  // Reads until the door's side has closed or `ms` have passed; true when
  // it closed.  What arrived meanwhile is kept for the next read.
  bool WaitClosed(int ms);
  // True once a read saw the connection end.
  bool PeerClosed() const { return peerClosed_; }

  void ShutdownSend();
  void Close();

 private:
  // One wait of at most `ms` and one receive into pending_; false when
  // nothing came (time-out, or the connection ended).
  bool Pull(int ms);

  int fd_ = -1;
  bool peerClosed_ = false;
  std::string pending_;
};

// A caller's client that acknowledges acknowledgements: it answers every
// WILL with DO and every WONT with DONT, whoever began the exchange, so a
// side that takes those answers for new requests and answers them again
// never hears the end of it.  It plays in rounds: it sends the answers to
// the commands in `heard` (what came before the first round), then
// `opening`, then a probe (DO of an option nobody offers, another each
// round), and reads up to the probe's refusal; the next round answers what
// came before it.  It ends after a round that brought nothing to answer,
// or after `maxRounds` rounds, or when a probe is not refused within `ms`.
struct Acknowledged {
  int rounds = 0;
  bool quiet = false;  // the last round brought nothing to answer
  std::size_t commandBytes =
      0;  // option commands received in the rounds, refusals of probes left out
};
Acknowledged AcknowledgeEverything(TelnetPeer& peer, const std::string& heard,
                                   const std::string& opening, int maxRounds, int ms);

// Two connected TCP descriptors on 127.0.0.1: first the door's end, then the
// caller's.  `bufferBytes` > 0 makes both sides' socket buffers small (for
// back-pressure tests); `noDelay` makes both ends send at once
// (TCP_NODELAY), as boards and telnet clients often set it.  Aborts the
// test process on failure.
std::pair<int, int> MakeLoopbackPair(int bufferBytes = 0, bool noDelay = false);

// The caller's view of what a door sent: 255 255 becomes 255, and the
// option commands (IAC WILL/WONT/DO/DONT x and other IAC pairs) vanish.
std::string UnescapeTelnet(const std::string& wire);

// Descriptors that are no socket, for the bad-handle tests: a pipe (read
// end, write end) and a temporary regular file holding `content` (already
// unlinked; ReadDescriptorFile gives its whole content back).
std::pair<int, int> MakePipe();
int MakeScratchFile(const std::string& content);
std::string ReadDescriptorFile(int fd);
void CloseDescriptor(int fd);
// A second descriptor for the same open file (dup), and a bounded wait for a
// descriptor to become readable.
int DuplicateDescriptor(int fd);
bool WaitDescriptorReadable(int fd, int ms);
// Bytes waiting to be read on a socket, pipe or terminal (FIONREAD).
int UnreadBytes(int fd);
// Bytes a TCP socket has sent that the other end has not yet received
// (SIOCOUTQ): on loopback a sent byte may still be on its way.
int UnsentBytes(int fd);
