// How much of a service's answer is taken: the statistics and the
// user-information services alike.
#pragma once
#include <cstddef>

// The longest answer taken: a longer one fails the transfer, so a broken or
// hostile service cannot make the setup hold an answer without bound.
constexpr size_t kMaxServiceAnswerBytes = 8 * 1024 * 1024;

// libcurl's write callback: appends the bytes to the std::string at
// `context`, or answers 0 (which fails the transfer) when they would take
// it past kMaxServiceAnswerBytes.
size_t AppendCappedAnswer(char* data, size_t size, size_t count, void* context);
