/*
 * Serves the statistics endpoint, where every POST is stored as a record before it is answered. A
 * multipart body is split into its parts. Each part is written to its own file and described by a
 * tab-separated manifest line, while any other body is stored whole. A request that is not a form,
 * or whose query names another index, gets a 400 with the reason. Every other request gets the
 * shared service answer, which counts it toward failFirst.
 */
#include "stats_service_handler.h"

#include <cstdio>
#include <vector>

#include "multipart_form.h"

namespace {

std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // Control characters, DEL and '%' become %XX, so a tab (0x09) turns into "%09" and a field
    // cannot split or end its manifest line. Escaping '%' as well keeps the escape reversible.
    if (c < 0x20 || c == '%' || c == 0x7f) {
      char escaped[4];
      // Four bytes hold '%', two hex digits and the terminating NUL.
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The value of `name` in a query ("a=1&b=2"), percent-decoded; false when absent.
bool QueryValue(const std::string& query, const std::string& name, std::string& value) {
  size_t at = 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(at, end - at);
    const size_t equals = pair.find('=');
    // The name is compared after decoding, and the first matching pair wins: in "a=1&index=x" the
    // value of "index" is "x".
    if (PercentDecode(pair.substr(0, equals)) == name) {
      // A pair without '=' still matches, with an empty value.
      value = equals == std::string::npos ? "" : PercentDecode(pair.substr(equals + 1));
      return true;
    }
    // Moves past the '&'. After the last pair this passes the end of the query and the loop stops.
    at = end + 1;
  }
  return false;
}

}  // namespace

StatsServiceHandler::StatsServiceHandler(const ServiceOptions& options)
    : records_(options.recordDir), answer_(options), body_(options.answer) {}

std::string StatsServiceHandler::ManifestLine(const std::string& name, bool hasFileName,
                                              const std::string& fileName,
                                              const std::string& contentType, size_t size,
                                              const std::string& stored) {
  // The stored file name is written as it is, without escaping.
  return Escape(name) + "\t" + (hasFileName ? Escape(fileName) : "-") + "\t" +
         (contentType.empty() ? "-" : Escape(contentType)) + "\t" + std::to_string(size) + "\t" +
         stored + "\n";
}

void StatsServiceHandler::Handle(const HttpRequest& request, ResponseWriter& response) {
  if (request.method != "POST") {
    AnswerMethodNotAllowed(request, response, "POST");
    return;
  }
  // The head is kept for every POST, whatever its body turns out to be.
  RecordFolder::Files files = {{"head", RecordFolder::HeadText(request)}};
  std::string problem;
  std::string boundary;
  std::vector<FormPart> parts;
  const std::string* type = request.Header("Content-Type");
  bool isForm = type != nullptr && FormBoundary(*type, boundary);
  if (!isForm) {
    problem = "not a multipart/form-data request";
  } else if (!ParseMultipartForm(request.body, boundary, parts, problem)) {
    problem = "malformed form: " + problem;
    // Clearing isForm sends the raw body to the record instead of the parts.
    isForm = false;
  }
  std::string index;
  // The index is only checked for a parsed form, so a request that is not a form keeps its own
  // reason.
  if (isForm && (!QueryValue(request.query, "index", index) || index != kIndex)) {
    problem = "unknown index";
  }

  if (isForm) {
    std::string manifest;
    // The record's own files use these names, so no part file may take them.
    const RecordFolder::Files reserved = {{"head", ""}, {"manifest", ""}, {"body", ""}};
    for (size_t i = 0; i < parts.size(); ++i) {
      RecordFolder::Files taken = reserved;
      taken.insert(taken.end(), files.begin(), files.end());
      const std::string stored =
          RecordFolder::SafeFileName(parts[i].name, "part-" + std::to_string(i + 1), taken);
      // The part's size is read here, before the next line moves its data into the record.
      manifest += ManifestLine(parts[i].name, parts[i].hasFileName, parts[i].fileName,
                               parts[i].contentType, parts[i].data.size(), stored);
      files.emplace_back(stored, std::move(parts[i].data));
    }
    files.emplace_back("manifest", manifest);
  } else {
    files.emplace_back("body", request.body);  // kept whole, to see what was wrong
  }
  // Stored before any answer, so even a request answered 400 leaves a record.
  records_.Store(files);

  if (!problem.empty()) {
    response.SendText(400, "text/plain", problem + "\n", false);
    return;
  }
  // Only well-formed requests reach the shared answer and its failFirst count.
  answer_.Send(body_, response);
}
