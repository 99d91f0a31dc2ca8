// Test entry point shared by every test binary. Window tests need a display-less Qt platform; it is
// set here, before anything can create a QApplication, so test discovery works without a display.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
