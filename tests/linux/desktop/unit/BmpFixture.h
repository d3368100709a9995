#pragma once
#include "tests/fakes/BmpFixture.h"

namespace murello::linuxdesktop::test {
using fixtures::MakeBmp;
using fixtures::Pattern;
using fixtures::Rgb;
}  // namespace murello::linuxdesktop::test
