// How a stand-in web service of orvane-mirror answers: the statistics
// endpoint and the user-information service share these settings.
#pragma once
#include <cstdint>
#include <string>

struct ServiceOptions {
  bool enabled = false;
  std::string answer;      // body of the answer
  std::string answerFile;  // when set, the answer is this file's content, read per request
  std::string recordDir;   // every request is stored below it; empty = not stored
  int status = 200;        // status of the answer
  bool hang = false;       // store each request and never answer it
  uint64_t failFirst = 0;  // the first N requests are answered 500 instead (and stored)
};

// The statistics service's answer to a report it took.
constexpr const char kStatsDelivered[] = R"({"result":{"res":true}})";
