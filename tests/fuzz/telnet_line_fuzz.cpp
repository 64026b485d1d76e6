// Fuzz target for the telnet line as a whole: the reader thread's filter,
// its answers and their cap, over a real socket (a connected pair) with the
// line's own threads.  Whatever the caller sends, the keys the door gets
// are exactly the data bytes the telnet rules leave (never a byte of a
// subnegotiation body, however long or cut), the answers that come back
// are whole three-byte option commands, no more than one for each request
// sent, and the line is still up.
//
// Input: byte 0 picks the sizes of the pieces the caller sends (cycled);
// the rest is the caller's stream.  A tail that ends any open command or
// subnegotiation and four data bytes follows it, so the test knows when
// the reader is done.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "comm/telnet_comm.h"
#include "comm/telnet_filter.h"
#include "comm/thread_entry.h"
#include "fuzz/fuzz_check.h"
#include "platform/handle.h"

namespace {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;
const std::string kTail = std::string("\0\0\0\xff\xf0MARK", 9);

// Bytes outside every subnegotiation, read from the rules rather than the
// filter: a subnegotiation runs from IAC SB to IAC SE, a 255 inside it is
// doubled, and IAC with any other command ends one that lost its SE (that
// command then counts as one).  No key can come from the bytes inside.
// `requests` counts the option requests (IAC WILL/WONT/DO/DONT) outside.
std::size_t BytesOutsideSubnegotiations(const std::string& s, std::size_t* requests) {
  std::size_t outside = 0;
  bool inSb = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    const bool iacPair = b == kIac && i + 1 < s.size();
    const auto next = iacPair ? static_cast<std::uint8_t>(s[i + 1]) : 0;
    if (inSb) {
      if (!iacPair) continue;
      if (next == kSe || next == kIac) {
        inSb = next != kSe;
        ++i;
        continue;
      }
      inSb = false;  // IAC and a new command: handled below
    }
    if (!iacPair) {
      ++outside;
      continue;
    }
    // A command: IAC IAC (a data 255), IAC SB, an option request with its
    // option byte, or any other IAC pair.
    std::size_t length = 2;
    if (next == kSb) inSb = true;
    if (next >= 251 && next <= 254) {
      ++*requests;
      length = 3;
    }
    outside += length;
    i += length - 1;
  }
  return outside;
}

std::string Received(TelnetComm& comm, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string got;
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    if (!comm.CharAvailable()) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      continue;
    }
    got.push_back(comm.GetChar());
  }
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  const std::string stream = std::string(reinterpret_cast<const char*>(data) + 1, size - 1) + kTail;

  // What the rules leave of the stream, whole.
  telnet::ReceiveFilter reference;
  std::string want(stream);
  std::string owed;
  want.resize(reference.Feed(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size(),
                             reinterpret_cast<std::uint8_t*>(want.data()), owed));
  std::size_t requests = 0;
  Check(want.size() <= BytesOutsideSubnegotiations(stream, &requests));
  Check(want.size() >= 4 && want.compare(want.size() - 4, 4, "MARK") == 0);

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  {
    TelnetComm comm;
    comm.SetThreadProcs(ReaderThreadEntry, WriterThreadEntry);
    comm.OpenHandle(platform::LineHandleFromNumber(pair[0]));
    Check(!comm.InitFailed);
    const std::size_t piece = 1 + data[0] % 64;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      const std::string part = stream.substr(at, piece);
      Check(send(pair[1], part.data(), part.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(part.size()));
    }
    const std::string keys = Received(comm, want.size());
    Check(keys == want);
    Check(!comm.CharAvailable());
    Check(comm.DrainOutput(30000));
    Check(comm.Carrier());
    comm.StopThreads();
  }

  // Back at the caller: the door's offers, then the answers.
  std::string back;
  char block[65536];
  for (;;) {
    const ssize_t n = recv(pair[1], block, sizeof block, MSG_DONTWAIT);
    if (n <= 0) break;
    back.append(block, static_cast<std::size_t>(n));
  }
  std::string offers;
  telnet::ReceiveFilter().Announce(offers);
  Check(back.compare(0, offers.size(), offers) == 0);
  const std::string answers = back.substr(offers.size());
  Check(answers.size() % 3 == 0);
  Check(answers.size() <= 3 * requests);
  for (std::size_t i = 0; i < answers.size(); i += 3) {
    Check(static_cast<std::uint8_t>(answers[i]) == kIac);
    Check(static_cast<std::uint8_t>(answers[i + 1]) >= 251);
  }
  close(pair[0]);
  close(pair[1]);
  return 0;
}
