// A page of fixed text at one path, for GET and HEAD: the mirror's capacity
// page "/flag.php", whose body starts with '1' while the mirror has capacity.
#pragma once
#include <string>

#include "request_handler.h"

class TextPageHandler : public IRequestHandler {
 public:
  TextPageHandler(std::string path, std::string body, std::string contentType)
      : path_(std::move(path)), body_(std::move(body)), contentType_(std::move(contentType)) {}

  bool Accepts(const HttpRequest& request) const override { return request.path == path_; }

  void Handle(const HttpRequest& request, ResponseWriter& response) override {
    if (request.method != "GET" && request.method != "HEAD") {
      AnswerMethodNotAllowed(request, response, "GET, HEAD");
      return;
    }
    response.SendText(200, contentType_, body_, request.method == "HEAD");
  }

 private:
  const std::string path_;
  const std::string body_;
  const std::string contentType_;
};
