// The opener gives each kind of line its own class.
#include "line/host/open_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "line/host/pty_line.h"
#include "line/host/rfc2217_line.h"
#include "line/host/serial_device_line.h"
#include "line/host/tcp_line.h"
#include "line/host/tcp_socket.h"
#include "tests/support/loopback.h"
#include "tests/support/pty.h"

namespace {

// Accepts one connection on 127.0.0.1 and says `greeting` on it.
class Server {
 public:
  // The listener is opened here, before the thread exists, so a client can connect as soon as the
  // constructor returns.
  explicit Server(std::string greeting) : listener_(fwx_test::loopback_listener(port_)) {
    // accept() blocks, so it runs on its own thread; the greeting is captured by copy because the
    // parameter is gone once the constructor returns.
    thread_ = std::thread([this, greeting] {
      accepted_ = accept(listener_, nullptr, nullptr);
      // MSG_NOSIGNAL turns a client that has already hung up into a failed send, not a SIGPIPE
      // that ends the test program.
      if (accepted_ >= 0) send(accepted_, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    });
  }
  ~Server() {
    // Joining first makes accepted_ settled before it is read; the join returns only once accept()
    // has, so each Server needs a client.
    thread_.join();
    if (accepted_ >= 0) close(accepted_);
    close(listener_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // Must stay declared before listener_: its initialiser writes the port here, and a later `= 0`
  // would wipe it.
  int port_ = 0;
  int listener_;
  int accepted_ = -1;
  std::thread thread_;
};

// True for Kind or a class derived from it, false for null.
template <class Kind>
bool is(const line::LineDevice *device) {
  return dynamic_cast<const Kind *>(device) != nullptr;
}

TEST(OpenLine, EachNameGivesItsKindOfLine) {
  // A COM-PORT-OPTION server agrees at once.
  const std::string agrees = {char(255), char(253), char(44)};
  const fwx_test::PtyEnds pty = fwx_test::open_pty();
  ASSERT_FALSE(pty.path.empty());
  struct Case {
    const char *scheme;  // before the server's address; null: the pty's slave side
    std::function<bool(const line::LineDevice *)> right_class;
  };
  const Case cases[] = {
      {"tcp:", is<host::TcpLine>},
      {"socket://", is<host::TcpLine>},
      {"rfc2217:", is<host::Rfc2217Line>},
      {"rfc2217://", is<host::Rfc2217Line>},
      {nullptr, is<host::SerialDeviceLine>},
  };
  for (const Case &c : cases) {
    // Declared before the device, so it is destroyed after it; stays empty for the pty case, where
    // no client would come.
    std::optional<Server> server;
    const std::string name = c.scheme ? c.scheme + server.emplace(agrees).address() : pty.path;
    std::string error;
    const auto device = host::open_line_device(name, error);
    ASSERT_TRUE(device) << name << ": " << error;
    EXPECT_TRUE(c.right_class(device.get())) << name;
  }
  close(pty.master);
}

TEST(OpenLine, TheModemsLinesAreTheirKinds) {
  const std::string link = testing::TempDir() + "open_line_test_link";
  std::string error;
  const auto pty = host::open_pty_line(link, error);
  ASSERT_TRUE(pty) << error;
  EXPECT_FALSE(pty->slave_path().empty());

  const auto device = host::open_serial_device_line(link, error);
  ASSERT_TRUE(device) << error;
  EXPECT_TRUE(is<host::SerialDeviceLine>(device.get()));

  int port = 0;
  const int listener = fwx_test::loopback_listener(port);
  // The kernel completes the connection from the listen queue, so connecting before accepting does
  // not block this single thread.
  const int peer = fwx_test::loopback_connect(port);
  const auto accepted = host::accept_tcp_line(listener, error);
  ASSERT_TRUE(accepted) << error;
  EXPECT_TRUE(is<host::TcpLine>(accepted.get()));
  close(peer);
  close(listener);
}

}  // namespace
