// Test entry point: every test runs inside its own hermetic environment.
#include <gtest/gtest.h>

#include <memory>

#include "Hermetic.h"

namespace {

class HermeticListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { env_ = std::make_unique<HermeticEnv>(); }
    void OnTestEnd(const testing::TestInfo&) override { env_.reset(); }
    std::unique_ptr<HermeticEnv> env_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new HermeticListener);
    return RUN_ALL_TESTS();
}
