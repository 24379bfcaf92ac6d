// A connected pair of sockets on the loopback address for the socket tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/sockets.h"

inline uint16_t port_of(int fd) {
  struct sockaddr_in a {};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<struct sockaddr *>(&a), &n);
  return ntohs(a.sin_port);
}

// A listening socket on an ephemeral loopback port.
inline int loopback_listener() {
  set_skt_listen_address(htonl(INADDR_LOOPBACK));
  return skt_open(nullptr, 0);
}

struct LoopbackPair {
  int listener = -1;
  int client = -1;  // the side the test writes to or reads from
  int server = -1;  // the accepted side

  bool open() {
    skt_init();
    listener = loopback_listener();
    if (listener < 0) return false;
    client = skt_open_with_timeout("127.0.0.1", port_of(listener), 2000000);
    if (client < 0) return false;
    server = skt_accept_with_timeout(listener, 2000000);
    return server >= 0;
  }

  void close_all() {
    for (int *fd : {&client, &server, &listener}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  ~LoopbackPair() { close_all(); }

  // Raw bytes straight into the accepted side's peer.
  void send_raw(const std::string &bytes) const {
    ASSERT_EQ(write_n_skt(client, bytes.data(), bytes.size()), static_cast<int64_t>(bytes.size()));
  }

  std::vector<unsigned char> receive_raw(size_t n) const {
    std::vector<unsigned char> b(n);
    int64_t got = skt_read_buffer_with_timeout(b.data(), n, server, 2000000);
    b.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return b;
  }
};
