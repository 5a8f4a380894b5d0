// Every app test starts from the program state of a first start, whatever the test before
// it changed or left behind when an assertion stopped it halfway: each test gets a Program
// of its own, made before the test and ended after it.
#include <gtest/gtest.h>

#include <memory>

#include "shell/program.h"

namespace {

class FreshProgramState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { program_ = std::make_unique<Program>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { program_.reset(); }

  std::unique_ptr<Program> program_;
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramState);
  return true;
}();

}  // namespace
