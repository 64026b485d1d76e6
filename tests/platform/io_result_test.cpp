#include "platform/io_result.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>

#include <windows.h>
#endif

#include <cerrno>

namespace {

struct Case {
  int code;
  platform::IoError expected;
};

TEST(IoFailure, SortsThePlatformsCodesAndKeepsTheCode) {
#ifdef _WIN32
  const Case cases[] = {
      {WSAEWOULDBLOCK, platform::IoError::WouldBlock},
      {ERROR_NO_DATA, platform::IoError::WouldBlock},
      {WSAECONNRESET, platform::IoError::Gone},
      {WSAECONNABORTED, platform::IoError::Gone},
      {WSAENOTCONN, platform::IoError::Gone},
      {ERROR_BROKEN_PIPE, platform::IoError::Gone},
      {ERROR_NETNAME_DELETED, platform::IoError::Gone},
      {WSAENOTSOCK, platform::IoError::Other},
      {ERROR_INVALID_HANDLE, platform::IoError::Other},
      {ERROR_ACCESS_DENIED, platform::IoError::Other},
  };
#else
  const Case cases[] = {
      {EAGAIN, platform::IoError::WouldBlock}, {EWOULDBLOCK, platform::IoError::WouldBlock},
      {ECONNRESET, platform::IoError::Gone},   {ECONNABORTED, platform::IoError::Gone},
      {EPIPE, platform::IoError::Gone},        {ENOTCONN, platform::IoError::Gone},
      {EIO, platform::IoError::Gone},          {ETIMEDOUT, platform::IoError::Gone},
      {EBADF, platform::IoError::Other},       {EINVAL, platform::IoError::Other},
      {ENOMEM, platform::IoError::Other},
  };
#endif
  for (const Case& c : cases) {
    const platform::IoResult r = platform::IoFailure(c.code);
    EXPECT_EQ(r.error, c.expected) << c.code;
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.Failed(), c.expected != platform::IoError::WouldBlock) << c.code;
  }
}

TEST(IoFailure, AResultThatWentThroughIsNoFailure) {
  platform::IoResult r;
  r.count = 12;
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.code, 0);
}

}  // namespace
