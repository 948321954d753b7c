// The GUI test programs start GTK only inside the tests, so that listing them needs no display.
// Started as the message-box child of a report, they show the box instead.

#include <gtest/gtest.h>

#include "plattform/linux/linux_plattform.hpp"

int main(int argc, char** argv) {
  if (auto code = quorva::plattform::meldungsprozess(argc, argv)) return *code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
