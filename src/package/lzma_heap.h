// The heap the LZMA SDK's decoder and encoder allocate from (lzma_decode.cpp).
#pragma once

extern "C" {
#include "Types.h"
}

namespace zpk {

// malloc and free: the SDK wants a null pointer, not an exception, when
// memory runs out.
ISzAlloc* LzmaHeap();

}  // namespace zpk
