/*
 * Stands in for the single-instance guard, answering whatever the test has set.
 */
#pragma once
#include "ports/InstanceGuard.h"

namespace murello::testing {

class FakeInstance : public InstanceGuard {
  public:
    bool another = false;
    bool AnotherInstanceRuns() override { return another; }
};

}  // namespace murello::testing
