// StatsIdentity::SendReport: one multipart POST of a report and the rule
// that says whether the service took it.
#include "stats/report_sender.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>

#include "stats/capped_answer.h"
#include "stats/json_doc.h"
#include "stats/stats_record.h"
#include "system/curl_handle.h"
#include "system/curl_tls.h"

namespace {

// The test override of the time-out; 0 or less means none. It is atomic, so it may be set on one
// thread and read on another without a data race.
std::atomic<long> g_testTimeout{0};

struct CurlMimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlMime = std::unique_ptr<curl_mime, CurlMimeDeleter>;

// False when the part cannot be added or its name or data cannot be set; libcurl copies the data,
// so value need not outlive the call.
bool AddField(curl_mime* form, const char* name, const std::string& value) {
  curl_mimepart* part = curl_mime_addpart(form);
  return part != nullptr && curl_mime_name(part, name) == CURLE_OK &&
         curl_mime_data(part, value.data(), value.size()) == CURLE_OK;
}

}  // namespace

bool IsReportDelivered(const std::string& answer) {
  JsonDoc doc;
  JsonView result;
  bool res = false;
  // Each step must hold: an answer that is not JSON, lacks the "result" object, lacks "res" or has
  // it false counts as not delivered.
  return doc.Parse(answer) && doc.GetObject("result", result) && result.GetBool("res", res) && res;
}

long ReportTimeoutSeconds() {
  const long test = g_testTimeout.load();
  // A negative test value is ignored as well, since only values above 0 override.
  return test > 0 ? test : kReportTimeoutSeconds;
}

void SetReportTimeoutForTesting(long seconds) { g_testTimeout.store(seconds); }

bool StatsIdentity::SendReport(const std::string& url, const std::string& index,
                               const std::string& json, const std::string& uploadType,
                               const std::string& uploadName,
                               const std::string& uploadBytes) const {
  EnsureCurlGlobalInit();
  CurlEasy curl(curl_easy_init());
  if (!curl) return false;
  CurlMime form(curl_mime_init(curl.get()));
  if (!form || !AddField(form.get(), "index", index) || !AddField(form.get(), "json_data", json)) {
    return false;
  }
  // The upload type and file part go only with a named upload; a report without a file sends just
  // "index" and "json_data".
  if (!uploadName.empty()) {
    curl_mimepart* file = nullptr;
    if (!AddField(form.get(), "upload_type", uploadType) ||
        (file = curl_mime_addpart(form.get())) == nullptr ||
        curl_mime_name(file, "upload_file") != CURLE_OK ||
        curl_mime_data(file, uploadBytes.data(), uploadBytes.size()) != CURLE_OK ||
        curl_mime_filename(file, uploadName.c_str()) != CURLE_OK ||
        curl_mime_type(file, "application/octet-stream") != CURLE_OK) {
      return false;
    }
  }

  // The index travels both in the query and as a form field.
  const std::string target = url + "?index=" + index;
  std::string answer;
  CURL* handle = curl.get();
  TransferOptions options;
  options.url = target;
  // Each attempt is bounded, so a hanging service cannot hold the setup.
  options.timeoutSeconds = ReportTimeoutSeconds();
  options.connectTimeoutSeconds = ReportTimeoutSeconds();
  if (curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get()) != CURLE_OK ||
      curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendCappedAnswer) != CURLE_OK ||
      curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer) != CURLE_OK ||
      ApplyTransferOptions(handle, options) != CURLE_OK) {
    return false;
  }
  // A completed transfer is still a failed attempt unless the answer meets the delivery rule.
  if (PerformTransfer(handle, options) != CURLE_OK) return false;
  return IsReportDelivered(answer);
}
