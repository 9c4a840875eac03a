// main() of every test executable: each test process gets a fresh machine root of its own.
#include <gtest/gtest.h>

#include <memory>

#include "testsupport/machine_root.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests for discovery needs no machine.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  auto root = std::make_unique<testsupport::TempMachineRoot>();
  int rc = RUN_ALL_TESTS();
  root.reset();
  return rc;
}
