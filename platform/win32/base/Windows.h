#pragma once
// <windows.h> for the adapters, less the macros that would rename the core's own names (UiHost's
// MessageBox, res::LoadString, res::IDOK and res::IDCANCEL). The adapters call the W functions by name.
#include <windows.h>

#undef MessageBox
#undef LoadString
#undef IDOK
#undef IDCANCEL
