// Milliseconds since the system started, wrapping at 2^32 like GetTickCount.
#pragma once
#include <cstdint>

uint32_t GetTickCount32();
