// The Windows replay of the image corpus: Gravlet.dll decodes through WIC, which has no delegates that
// start programs, so there is nothing to intercept; the flag the harness sets is all that is needed.
#include "fuzz/NoChildProcesses.h"

namespace murello_fuzz {

std::atomic<bool> g_inPicture{false};

}  // namespace murello_fuzz
