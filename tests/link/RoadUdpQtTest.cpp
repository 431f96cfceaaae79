#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "platform/qt/QtDispatchLink.h"
#include "platform/qt/QtUdpSocket.h"

namespace nolvi {
namespace {

// A second socket that asks to share the road link's port, as address sharing would let it,
// must not get it: datagrams meant for the app would go astray.
TEST(RoadUdpSocketTest, ItsLocalPortIsNotShared) {
    auto udp = std::make_shared<QtUdpSocket>(std::make_shared<QtDispatchLink>());
    ASSERT_TRUE(udp->Connect("127.0.0.1", 9));  // a UDP connect only fixes the peer
    EXPECT_EQ(udp->LocalAddress(), "127.0.0.1");
    const std::uint16_t port = udp->LocalPort();
    ASSERT_NE(port, 0);

    const int other = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(other, 0);
    const int on = 1;
    ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(other, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int rc = ::bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int err = errno;
    ::close(other);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(err, EADDRINUSE);

    udp->Close();
    EXPECT_EQ(udp->LocalAddress(), "");
    EXPECT_EQ(udp->LocalPort(), 0);
}

}  // namespace
}  // namespace nolvi
