// Every app test starts from the program state of a first start, whatever the test before
// it changed or left behind when an assertion stopped it halfway.
#include <gtest/gtest.h>

#include "shell/programstate.h"

namespace {

class FreshProgramState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ResetProgramState(); }
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramState);
  return true;
}();

}  // namespace
