// The MariaDB server of a GoogleTest program's run (mariadb_server.h):
// started before the first test, stopped after the last, registered once by
// including this header. A server that cannot start fails every test that
// asks for it, with the reason.
//
//   TEST(HallTest, Something) {
//     ASSERT_NO_THROW(TestServer()) << TestServerFailure();
//     MariaDbServer& server = TestServer();
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "mariadb_server.h"

class MariaDbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    try {
      server = std::make_unique<MariaDbServer>();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  void TearDown() override { server.reset(); }
  std::unique_ptr<MariaDbServer> server;
  std::string failure;
};

inline MariaDbEnvironment* const kMariaDbEnvironment =
    static_cast<MariaDbEnvironment*>(::testing::AddGlobalTestEnvironment(new MariaDbEnvironment));

// Why the server did not start; empty when it did.
inline const std::string& TestServerFailure() { return kMariaDbEnvironment->failure; }

// The run's server; throws std::runtime_error saying why there is none.
inline MariaDbServer& TestServer() {
  if (!kMariaDbEnvironment->server) throw std::runtime_error("no MariaDB server: " + TestServerFailure());
  return *kMariaDbEnvironment->server;
}
