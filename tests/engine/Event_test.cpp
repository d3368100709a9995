#include "engine/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <thread>

namespace murello {
namespace {

using namespace std::chrono_literals;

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
    event.Set();
    ASSERT_EQ(nextWait.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(nextWait.get());
    EXPECT_FALSE(oldWait.get());
}

}  // namespace
}  // namespace murello
