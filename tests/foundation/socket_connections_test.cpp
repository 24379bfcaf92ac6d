// Opening, accepting and probing connections on the loopback address.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <chrono>
#include <cstring>

#include "support/recording_hook.h"
#include "socket_support.h"

namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A loopback port with nothing listening on it.
uint16_t closed_port() {
  int fd = loopback_listener();
  uint16_t port = port_of(fd);
  close(fd);
  return port;
}

TEST(SocketConnections, ListenerRebindsAtOnceAfterClose) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.open());
  uint16_t port = port_of(pair.listener);
  // The accepted side closes first, leaving its end of the connection in
  // TIME_WAIT on the listening port.
  pair.send_raw("x");
  close(pair.server);
  pair.server = -1;
  close(pair.listener);
  pair.listener = -1;
  set_skt_listen_address(htonl(INADDR_LOOPBACK));
  int again = skt_open(nullptr, port);
  ASSERT_GE(again, 0);
  EXPECT_EQ(port_of(again), port);
  close(again);
}

TEST(SocketConnections, ListenerAndConnectionsHaveNagleSwitchedOff) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.open());
  for (int fd : {pair.client, pair.server}) {
    int v = 0;
    socklen_t n = sizeof v;
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, &n), 0);
    EXPECT_NE(v, 0);
  }
  kx_socket_enable_nagles_algorithm(pair.client, 1);
  int v = 1;
  socklen_t n = sizeof v;
  getsockopt(pair.client, IPPROTO_TCP, TCP_NODELAY, &v, &n);
  EXPECT_EQ(v, 0);
  skt_flush(pair.server);  // leaves Nagle's algorithm on
  getsockopt(pair.server, IPPROTO_TCP, TCP_NODELAY, &v, &n);
  EXPECT_EQ(v, 0);
}

TEST(SocketConnections, RefusedConnectionAnswersMinusOne) {
  skt_init();
  uint16_t port = closed_port();
  auto start = Clock::now();
  EXPECT_EQ(skt_open_with_timeout("127.0.0.1", port, 500000), -1);
  EXPECT_EQ(skt_open("127.0.0.1", port), -1);
  EXPECT_EQ(open_socket("127.0.0.1", port), -1);
  EXPECT_LT(elapsed_ms(start), 2000);
}

TEST(SocketConnections, ConnectClosesTheDescriptorWhenItFails) {
  uint16_t port = closed_port();
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  struct sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(skt_connect(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof a, 500000), 0);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // already closed
}

TEST(SocketConnections, TimedOpenConnectsAndKeepsTheSocketBlocking) {
  int listener = loopback_listener();
  ASSERT_GE(listener, 0);
  int fd = open_socket_with_timeout("localhost", port_of(listener), 1000000);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  int server = skt_accept_nonblocking(listener);
  EXPECT_GE(server, 0);
  close(server);
  close(fd);
  close(listener);
}

TEST(SocketConnections, AcceptVariantsWithoutAPendingConnection) {
  int listener = loopback_listener();
  ASSERT_GE(listener, 0);
  EXPECT_EQ(skt_accept_nonblocking(listener), -1);
  auto start = Clock::now();
  uint32_t client = 0;
  EXPECT_EQ(skt_accept_client_with_timeout(listener, 30000, &client), -1);
  EXPECT_GE(elapsed_ms(start), 25);
  close(listener);
}

TEST(SocketConnections, AcceptClientReportsThePeerAddress) {
  int listener = loopback_listener();
  ASSERT_GE(listener, 0);
  int fd = skt_open("127.0.0.1", port_of(listener));
  ASSERT_GE(fd, 0);
  uint32_t peer = 0;
  int server = skt_accept_client(listener, &peer);
  ASSERT_GE(server, 0);
  char text[16];
  EXPECT_STREQ(kx_inet_ntoa(peer, text), "127.0.0.1");
  close(server);
  close(fd);
  close(listener);
}

TEST(SocketConnections, DottedFormOfAddressesAsStored) {
  struct Case {
    unsigned char bytes[4];
    const char *text;
  } cases[] = {{{0, 0, 0, 0}, "0.0.0.0"},
               {{255, 255, 255, 255}, "255.255.255.255"},
               {{10, 0, 20, 7}, "10.0.20.7"}};
  for (const Case &c : cases) {
    uint32_t address;
    memcpy(&address, c.bytes, 4);
    char text[16];
    EXPECT_STREQ(kx_inet_ntoa(address, text), c.text);
  }
}

TEST(SocketConnections, ResolverWrapperAnswersForNumericAndLocalNames) {
  struct hostent entry {};
  char work[9216];
  int error = 0;
  ASSERT_EQ(skt_gethostbyname("127.0.0.1", &entry, work, sizeof work, &error), 0);
  ASSERT_NE(entry.h_addr_list[0], nullptr);
  EXPECT_EQ(static_cast<unsigned char>(entry.h_addr_list[0][0]), 127);
  EXPECT_EQ(skt_gethostbyname("127.0.0.1", &entry, work, sizeof work, nullptr), 0);
  // A work buffer too small to hold the answer is a failure, not an overrun.
  char tiny[8];
  EXPECT_EQ(skt_gethostbyname("127.0.0.1", &entry, tiny, sizeof tiny, &error), -1);
}

// ---------------------------------------------------------------- probes

TEST(SocketProbes, ConnectionTest) {
  EXPECT_EQ(skt_is_connected(-1), 0);
  LoopbackPair pair;
  ASSERT_TRUE(pair.open());
  EXPECT_EQ(skt_is_connected(pair.server), 1);  // nothing to read yet
  pair.send_raw("z");
  ASSERT_TRUE(skt_is_ready_to_read(pair.server, 1000000));
  EXPECT_EQ(skt_is_connected(pair.server), 1);  // data waiting, not consumed
  char c = 0;
  EXPECT_EQ(read_skt(pair.server, &c, 1), 1);
  EXPECT_EQ(c, 'z');
  close(pair.client);
  pair.client = -1;
  ASSERT_TRUE(skt_is_ready_to_read(pair.server, 1000000));
  EXPECT_EQ(skt_is_connected(pair.server), 0);  // orderly close
}

TEST(SocketProbes, ResetConnectionCountsAsBroken) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.open());
  // Closing with a zero linger time resets the connection: the peek on the
  // other side fails with an error, which must not pass for "usable".
  struct linger hard {};
  hard.l_onoff = 1;
  hard.l_linger = 0;
  ASSERT_EQ(setsockopt(pair.client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
  close(pair.client);
  pair.client = -1;
  ASSERT_TRUE(skt_is_ready_to_read(pair.server, 1000000));
  EXPECT_EQ(skt_is_connected(pair.server), 0);
}

TEST(SocketProbes, ReadinessWaits) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.open());
  EXPECT_FALSE(skt_is_ready_to_read(pair.server, 0));
  auto start = Clock::now();
  EXPECT_FALSE(skt_is_ready_to_read(pair.server, 30000));
  EXPECT_GE(elapsed_ms(start), 25);
  EXPECT_TRUE(skt_is_ready_to_write(pair.client, 0));
  EXPECT_FALSE(skt_is_ready_to_close(pair.server, 0));
  // A wait that cannot be made counts as ready.
  EXPECT_TRUE(skt_is_ready_to_read(-1, 0));
}

TEST(SocketProbes, ClosedDescriptorIsNotConnected) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.open());
  int fd = pair.server;
  close(fd);
  pair.server = -1;
  EXPECT_EQ(skt_is_connected(fd), 0);
}

}  // namespace
