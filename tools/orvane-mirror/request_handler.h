// A handler answers the requests for its paths. The server asks its handlers
// in order and answers 404 when none accepts a request; new services of the
// stand-in (reports, user information) are further handlers.
#pragma once
#include "http_request.h"
#include "response_writer.h"

class IRequestHandler {
 public:
  virtual ~IRequestHandler() = default;
  // True when the request's path belongs to this handler, whatever the method.
  virtual bool Accepts(const HttpRequest& request) const = 0;
  // Answers the request through `response`, which records how it ended.
  virtual void Handle(const HttpRequest& request, ResponseWriter& response) = 0;
};

// The answer to a method a handler does not take.
inline void AnswerMethodNotAllowed(const HttpRequest& request, ResponseWriter& response,
                                   const char* allowed) {
  response.SendText(405, "text/plain", "405 Method Not Allowed\n", request.method == "HEAD",
                    {{"Allow", allowed}});
}
