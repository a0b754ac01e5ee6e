// The stand-in user-information service: "/api/user/info" takes a JSON POST
// and answers the configured document (the content of a file, read for
// every request, so a test may change it between requests). Each request is
// stored as one record: "head" (request line and headers) and "body".
#pragma once
#include <string>

#include "record_folder.h"
#include "request_handler.h"
#include "service_answer.h"
#include "service_options.h"

class UserInfoServiceHandler : public IRequestHandler {
 public:
  static constexpr const char* kPath = "/api/user/info";

  explicit UserInfoServiceHandler(const ServiceOptions& options);

  // Checks that the answer file can be read and makes the record folder
  // when one is set; false with a reason otherwise.
  bool Prepare(std::string& error);

  bool Accepts(const HttpRequest& request) const override { return request.path == kPath; }
  // When the answer file cannot be read at the time, the answer is 500.
  void Handle(const HttpRequest& request, ResponseWriter& response) override;

 private:
  bool ReadAnswer(std::string& text) const;

  const std::string answerFile_;
  const bool recording_;
  RecordFolder records_;
  ServiceAnswer answer_;
};
