#pragma once
// COM for the calling thread for the length of one operation: OLE and COM initialised, and undone
// again in reverse when the operation ends (each call stands on its own; nothing COM outlives it).
#include "platform/win32/base/Windows.h"
// After windows.h:
#include <objbase.h>
#include <ole2.h>

namespace murello::win32 {

class ComApartment {
  public:
    ComApartment() : ole_(OleInitialize(nullptr)), com_(CoInitialize(nullptr)) {}
    ~ComApartment() {
        if (SUCCEEDED(com_)) {
            CoUninitialize();
        }
        if (SUCCEEDED(ole_)) {
            OleUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    HRESULT ole_;
    HRESULT com_;
};

}  // namespace murello::win32
