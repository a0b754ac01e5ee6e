// The mirror survey's three questions asked over the network: an ICMP echo
// to the mirror's host, a HEAD request for the file's length, and the
// capacity flag page (https first, then http). A length query or flag page
// whose TLS session fails is asked once more over the same scheme, and every
// failure is logged with libcurl's words for it. Every request is bounded in
// time, goes through the proxy of the run (the one given, else the system's
// for the mirror's host), and ends early once `cancel` is set (Stop). No
// echo is sent to a mirror reached through a proxy.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "download/downloader.h"
#include "download/mirror_survey_plan.h"

// Survey requests (length and flag page) are bounded so that a mirror that
// accepts and never answers cannot hold the setup. The survey waits for its
// slowest mirror and no range starts before it ends, so the whole bound is
// added to every download that lists such a mirror: 4 s leaves a second
// after the slowest connect for an answer of a few hundred bytes, which a
// mirror fit to serve ranges gives in far less.
constexpr long kSurveyConnectTimeoutSeconds = 3;
constexpr long kSurveyTimeoutSeconds = 4;

class CurlMirrorProber : public IMirrorProber {
 public:
  // `cancel` must outlive the prober.
  CurlMirrorProber(const std::atomic<bool>& cancel, const ProxySettings& proxy);

  // ICMP echo to the URL's host (without its port): true with the
  // round-trip time in milliseconds when it was answered.
  bool Ping(const std::string& url, int32_t& roundTripMs) override;
  // False where the mirror is reached through a proxy.
  bool CanPing(const std::string& url) override;
  // The length a HEAD request reports; -1 when there is none or it failed.
  int64_t Length(const std::string& url) override;
  // The mirror's flag page allows its use (always true for a fallback URL).
  bool NotFull(const std::string& url) override;

  // The body of a GET (no user agent, no redirects), or "error" when the
  // transfer failed.
  std::string GetText(const std::string& url);

 private:
  const std::atomic<bool>& cancel_;
  const ProxySettings proxy_;
};
