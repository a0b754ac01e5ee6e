// Result codes answered by the operations of every subsystem.
#pragma once
#include <cstdint>

using HResult = int32_t;
constexpr HResult kS_OK = 0;
constexpr HResult kE_FAIL = static_cast<HResult>(0x80004005u);
constexpr HResult kE_INVALIDARG = static_cast<HResult>(0x80070057u);
constexpr HResult kE_POINTER = static_cast<HResult>(0x80004003u);
constexpr HResult kE_ABORT = static_cast<HResult>(0x80004004u);
