#include "stats/capped_answer.h"

#include <string>

// libcurl's write callback: it refuses with 0 any chunk that would push the answer past the cap.
size_t AppendCappedAnswer(char* data, size_t size, size_t count, void* context) {
  auto* answer = static_cast<std::string*>(context);
  const size_t bytes = size * count;
  if (answer->size() + bytes > kMaxServiceAnswerBytes) return 0;
  answer->append(data, bytes);
  return bytes;
}
