// The current build's input record.
#pragma once

#include "kestrel.h"

namespace krel::input {

// The engine's one input record (krelGetInputs).
TInputs& Record();

} // namespace krel::input
