// Sound tests run headless: boxes answer from the list and echo to stderr.
#include <gtest/gtest.h>

#include "platform/box.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  plat::SetHeadless(true);
  return RUN_ALL_TESTS();
}
