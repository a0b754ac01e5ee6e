/*
 * Serves the user-information endpoint. Each POST is recorded when a record folder is set, then
 * answered with the answer file's content as read at that moment, passed through the shared
 * service answer.
 */
#include "user_info_service_handler.h"

#include <fstream>
#include <iterator>

UserInfoServiceHandler::UserInfoServiceHandler(const ServiceOptions& options)
    : answerFile_(options.answerFile),
      recording_(!options.recordDir.empty()),
      records_(options.recordDir),
      answer_(options) {}

// Reads the file once only to prove it can be read; the text is not kept.
bool UserInfoServiceHandler::Prepare(std::string& error) {
  std::string text;
  if (!ReadAnswer(text)) {
    error = "cannot read " + answerFile_;
    return false;
  }
  return !recording_ || records_.Prepare(error);
}

bool UserInfoServiceHandler::ReadAnswer(std::string& text) const {
  std::ifstream file(answerFile_, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // An empty file is a valid answer; only a read error fails.
  return !file.bad();
}

void UserInfoServiceHandler::Handle(const HttpRequest& request, ResponseWriter& response) {
  if (request.method != "POST") {
    AnswerMethodNotAllowed(request, response, "POST");
    return;
  }
  // Recorded before the answer file is read, so the request is kept even when the answer is 500.
  if (recording_)
    records_.Store({{"head", RecordFolder::HeadText(request)}, {"body", request.body}});
  std::string text;
  if (!ReadAnswer(text)) {
    // This 500 bypasses the shared answer, so it does not use up one of the failFirst requests.
    response.SendText(500, "text/plain", "500 answer file unreadable\n", false);
    return;
  }
  answer_.Send(text, response);
}
