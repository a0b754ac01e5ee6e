// The stand-in statistics service: "/api/common_json_post/" takes the
// reports' multipart forms (POST, query "index=common_soft_install") and
// stores each request as one record: "head" (request line and headers),
// "manifest" (one line per part, in order) and one file per part, named
// after the part ("index", "json_data", "upload_type", "upload_file").
#pragma once
#include <string>

#include "record_folder.h"
#include "request_handler.h"
#include "service_answer.h"
#include "service_options.h"

class StatsServiceHandler : public IRequestHandler {
 public:
  static constexpr const char* kPath = "/api/common_json_post/";
  static constexpr const char* kIndex = "common_soft_install";

  explicit StatsServiceHandler(const ServiceOptions& options);

  // Makes the record folder; false with a reason when it cannot be used.
  bool Prepare(std::string& error) { return records_.Prepare(error); }

  bool Accepts(const HttpRequest& request) const override { return request.path == kPath; }
  // A stored request that is no form, or names another index, is answered
  // 400; every other one as the options say.
  void Handle(const HttpRequest& request, ResponseWriter& response) override;

  // The manifest line of a part: name, file name, content type, size and
  // the record file holding its bytes, separated by tabs ("-" for an absent
  // file name or type; tabs, line breaks and '%' in texts as %XX).
  static std::string ManifestLine(const std::string& name, bool hasFileName,
                                  const std::string& fileName, const std::string& contentType,
                                  size_t size, const std::string& stored);

 private:
  RecordFolder records_;
  ServiceAnswer answer_;
  const std::string body_;
};
