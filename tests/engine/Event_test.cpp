#include "engine/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <thread>

namespace murello {
namespace {

using namespace std::chrono_literals;

TEST(Event, PollWaitAndTimeOutFollowTheAutoResetRule) {
    Event event;
    const std::stop_token never;
    EXPECT_FALSE(event.Poll());  // created non-signalled
    event.Set();
    event.Set();  // at most one pending set is remembered
    EXPECT_TRUE(event.Poll());
    EXPECT_FALSE(event.Poll());  // the successful wait reset it

    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.WaitFor(50ms, never));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);

    event.Set();
    EXPECT_TRUE(event.WaitFor(0ms, never));
    event.Set();
    EXPECT_TRUE(event.Wait(never));  // returns at once on a pending set
    EXPECT_FALSE(event.Poll());

    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Poll());
}

TEST(Event, ASetFromAnotherThreadEndsAWaitWithoutTimeLimit) {
    Event event;
    auto waiting = std::async(std::launch::async, [&] { return event.Wait(std::stop_token{}); });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(waiting.wait_for(0ms), std::future_status::timeout);
    event.Set();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_FALSE(event.Poll());
}

TEST(Event, OneSetReleasesOneWaiterOnly) {
    Event event;
    auto first = std::async(std::launch::async, [&] { return event.WaitFor(800ms, std::stop_token{}); });
    auto second = std::async(std::launch::async, [&] { return event.WaitFor(800ms, std::stop_token{}); });
    std::this_thread::sleep_for(50ms);
    event.Set();
    const int released = int{first.get()} + int{second.get()};
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(event.Poll());
}

TEST(Event, TheProcessWideTickIsOneObject) {
    EXPECT_EQ(&TickEvent(), &TickEvent());
}

TEST(EventStop, ASetIsTakenOnceAndRemembered) {
    Event event;
    std::stop_source source;
    event.Set();
    event.Set();  // sets do not add up
    EXPECT_TRUE(event.Wait(source.get_token()));
    EXPECT_FALSE(event.WaitFor(10ms, source.get_token()));
}

TEST(EventStop, AStopEndsTheWaitAndLeavesTheSetForTheWaiterThatGoesOn) {
    Event event;
    std::stop_source old;
    auto waiting = std::async(std::launch::async, [&] { return event.Wait(old.get_token()); });
    std::this_thread::sleep_for(20ms);
    old.request_stop();
    event.WakeAll();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(waiting.get());

    // A worker being stopped never takes a tick, even one that is pending.
    event.Set();
    EXPECT_FALSE(event.Wait(old.get_token()));
    EXPECT_FALSE(event.WaitFor(1h, old.get_token()));
    std::stop_source next;
    EXPECT_TRUE(event.WaitFor(0ms, next.get_token()));
}

TEST(EventStop, ASetWakesTheRemainingWaiterWhileAnotherIsStopped) {
    Event event;
    std::stop_source old;
    std::stop_source next;
    auto oldWait = std::async(std::launch::async, [&] { return event.Wait(old.get_token()); });
    auto nextWait = std::async(std::launch::async, [&] { return event.Wait(next.get_token()); });
    std::this_thread::sleep_for(20ms);
    old.request_stop();
    event.WakeAll();
    event.Set();
    ASSERT_EQ(nextWait.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(nextWait.get());
    EXPECT_FALSE(oldWait.get());
}

// The toolkit may call exit() while a worker still waits on the process-wide tick. The process must then
// end, not hang in the event's destruction (a hang fails by the test's time limit).
TEST(ProcessEvents, ExitWithAWaiterOnTheTickEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] { TickEvent().Wait(std::stop_token{}); }).detach();
            std::this_thread::sleep_for(50ms);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace murello
