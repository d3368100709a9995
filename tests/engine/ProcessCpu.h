#pragma once

namespace murello::testing {

// Processor time the whole process has used so far, user and system, in seconds.
double ProcessCpuSeconds();

}  // namespace murello::testing
