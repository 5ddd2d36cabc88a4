/*
 * Checks the flag helpers on a process-local semaphore that each test creates at zero: setting the
 * flag twice leaves a count of one, a wait takes it, and zero, negative or elapsed timeouts give
 * false, while a post from another thread ends a long wait.
 */
#include "viewer/objects/semaphore_wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

class Semaphore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::sem_init(&sem, 0, 0), 0); }
    void TearDown() override { ::sem_destroy(&sem); }
    int Value()
    {
        // Starts at -1 so that a failed sem_getvalue shows up as a value no check expects.
        int v = -1;
        ::sem_getvalue(&sem, &v);
        return v;
    }
    sem_t sem {};
};

TEST_F(Semaphore, FlagNeverCountsAboveOneAndAWaitConsumesIt)
{
    SetSemaphoreFlag(&sem);
    SetSemaphoreFlag(&sem);
    EXPECT_EQ(Value(), 1);
    EXPECT_TRUE(WaitSemaphore(&sem, 0ms));
    EXPECT_EQ(Value(), 0);
    EXPECT_FALSE(WaitSemaphore(&sem, 0ms));
    EXPECT_FALSE(WaitSemaphore(&sem, -5ms));
    EXPECT_FALSE(WaitSemaphore(&sem, 20ms));
}

TEST_F(Semaphore, WaitReturnsOnceAnotherThreadPosts)
{
    std::thread poster([&] {
        std::this_thread::sleep_for(10ms);
        ::sem_post(&sem);
    });
    EXPECT_TRUE(WaitSemaphore(&sem, 20s));
    poster.join();
    EXPECT_EQ(Value(), 0);
}

} // namespace
} // namespace qm::viewer
