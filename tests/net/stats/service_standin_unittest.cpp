// orvane-mirror as the statistics and user-information services: what it
// stores of each request, multipart forms with binary parts, and the
// answers and faults its options choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/mirror/mirror_fixture.h"
#include "net/stats/service_records.h"

namespace stats_test {
namespace {

using namespace std::chrono_literals;
using mirror_test::Fetch;
using mirror_test::FetchOptions;
using mirror_test::FetchResult;
using mirror_test::MirrorProcess;
using mirror_test::PatternBytes;
using mirror_test::ProgramResult;
using mirror_test::RunProgram;
using mirror_test::ScratchFolder;

// The report endpoint names its index in the query; the server answers 400 when the index is
// another value or missing, as the refusal test shows.
constexpr const char* kReportPath = "/api/common_json_post/?index=common_soft_install";
constexpr const char* kUserInfoPath = "/api/user/info";
// Named both in the Content-Type header and in every delimiter FormBody writes, so the two must
// agree for the server to split the form.
constexpr const char* kBoundary = "b0undary";

// A part with a fileName gets a filename attribute and an octet-stream Content-Type; without one
// it is a plain field.
struct Part {
  std::string name;
  std::string data;
  std::string fileName;  // empty: a plain field
};

// A form body as a browser or libcurl would write it.
std::string FormBody(const std::vector<Part>& parts) {
  // Each part is a delimiter line, its headers, a blank line, the data and CR LF, and the body
  // ends with the closing delimiter. For {"index", "3", ""} the part is --b0undary, CR LF, the
  // Content-Disposition line, CR LF CR LF, 3, CR LF.
  std::string body;
  for (const Part& part : parts) {
    body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" +
            part.name + "\"";
    if (!part.fileName.empty()) {
      body += "; filename=\"" + part.fileName + "\"\r\nContent-Type: application/octet-stream";
    }
    body += "\r\n\r\n" + part.data + "\r\n";
  }
  return body + "--" + kBoundary + "--\r\n";
}

// Posts the body to any path the test picks, with the multipart Content-Type that names kBoundary.
FetchResult PostForm(const MirrorProcess& server, const std::string& path,
                     const std::string& body) {
  FetchOptions options;
  options.postBody = body;
  options.headers = {std::string("Content-Type: multipart/form-data; boundary=") + kBoundary};
  return Fetch(server.Url(path), options);
}

// Always posts to the user-information path as application/json.
FetchResult PostJson(const MirrorProcess& server, const std::string& body) {
  FetchOptions options;
  options.postBody = body;
  options.headers = {"Content-Type: application/json"};
  return Fetch(server.Url(kUserInfoPath), options);
}

// Start returns an owned process, so a test can run one server per block and end it at the block's
// close; Folder keeps every record folder inside the fixture's scratch folder.
class ServiceStandInTest : public testing::Test {
 protected:
  std::unique_ptr<MirrorProcess> Start(std::vector<std::string> args) {
    return std::make_unique<MirrorProcess>(args);
  }
  std::string Folder(const std::string& name) const { return scratch_.Path() + "/" + name; }

  ScratchFolder scratch_;
};

TEST_F(ServiceStandInTest, StoresEveryPartByteForByteInOrder) {
  // An upload holding what a careless parser would take for a delimiter: the
  // boundary without the CR LF before it, a CR LF with half a boundary, NULs.
  std::string upload = PatternBytes(70000, 3);
  // The closing delimiter with no CR LF in front: a parser that matches on the boundary alone
  // would end the form here.
  upload.insert(1000, std::string("--") + kBoundary + "--\r\n");
  upload.insert(5000, std::string("\r\n--") + std::string(kBoundary).substr(0, 4));
  // The explicit length 6 is needed because the literal holds NULs, which would end a C string
  // early.
  upload.insert(9000, std::string("\0\r\n\r\n\0", 6));
  // The part's data then ends in CR LF CR LF before the closing delimiter, so only the last CR LF
  // may be taken as the delimiter's.
  upload += "\r\n";  // ends with a line break of its own
  auto server = Start({"--stats-dir", Folder("reports")});
  ASSERT_TRUE(server->IsRunning()) << server->Error();

  const FetchResult result = PostForm(*server, kReportPath,
                                      FormBody({{"index", "common_soft_install", ""},
                                                {"json_data", R"({"app":{"id":"x"}})", ""},
                                                {"upload_type", "install_fail", ""},
                                                {"upload_file", upload, "install.zip"}}));
  ASSERT_EQ(result.code, CURLE_OK);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, R"({"result":{"res":true}})");
  EXPECT_EQ(result.Header("content-type"), "application/json");

  // The record may be written after the answer arrives, so the test polls for it.
  const auto records = WaitForRecords(Folder("reports"), 1);
  ASSERT_EQ(records.size(), 1u);
  const StoredRequest& record = records[0];
  EXPECT_EQ(record.PartNames(),
            (std::vector<std::string>{"index", "json_data", "upload_type", "upload_file"}));
  EXPECT_EQ(record.Part("json_data")->data, R"({"app":{"id":"x"}})");
  // The manifest writes "-" for a part sent without a filename.
  EXPECT_EQ(record.Part("json_data")->fileName, "-");
  EXPECT_EQ(record.Part("upload_file")->fileName, "install.zip");
  EXPECT_EQ(record.Part("upload_file")->type, "application/octet-stream");
  EXPECT_EQ(record.Part("upload_file")->size, upload.size());
  // Compared with == inside EXPECT_TRUE, so a mismatch does not print some 70000 bytes twice.
  EXPECT_TRUE(record.Part("upload_file")->data == upload) << "upload stored differently";
  // rfind at 0 tests that the head starts with the request line; stored head lines end in LF, not
  // CR LF.
  EXPECT_EQ(
      record.head.rfind("POST /api/common_json_post/?index=common_soft_install HTTP/1.1\n", 0), 0u)
      << record.head;
}

TEST_F(ServiceStandInTest, PartNamesNeverLeaveTheRecordFolder) {
  auto server = Start({"--stats-dir", Folder("reports")});
  ASSERT_TRUE(server->IsRunning()) << server->Error();
  // The names try a path out of the folder, a clash with the head file, a duplicate and a hidden
  // file.
  ASSERT_EQ(PostForm(*server, kReportPath,
                     FormBody({{"../escape", "1", ""},
                               {"head", "2", ""},
                               {"index", "3", ""},
                               {"index", "4", ""},
                               {".hidden", "5", ""}}))
                .status,
            200);
  const auto records = WaitForRecords(Folder("reports"), 1);
  ASSERT_EQ(records.size(), 1u);
  // Nothing named escape appeared one level up, in the scratch folder itself.
  EXPECT_FALSE(std::filesystem::exists(scratch_.Path() + "/escape"));
  const StoredRequest& record = records[0];
  ASSERT_EQ(record.parts.size(), 5u);
  const char* expected[] = {"1", "2", "3", "4", "5"};
  // Each part's data comes back in sending order, the duplicate index included.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(record.parts[i].data, expected[i]);
  // The request's own head is not overwritten by a part called "head".
  EXPECT_EQ(record.head.rfind("POST ", 0), 0u);
  // Stored files are named by position, so a part called head or .hidden cannot clash with the
  // record's own files.
  EXPECT_EQ(record.files.count("part-1"), 1u);
  EXPECT_EQ(record.files.count("part-4"), 1u);
}

TEST_F(ServiceStandInTest, RequestsThatAreNoReportAreStoredAndRefused) {
  auto server = Start({"--stats-dir", Folder("reports")});
  ASSERT_TRUE(server->IsRunning()) << server->Error();
  const std::string form = FormBody({{"index", "other", ""}});

  // Another index or none at all is refused with 400, but the request is still stored.
  EXPECT_EQ(PostForm(*server, "/api/common_json_post/?index=other", form).status, 400);
  EXPECT_EQ(PostForm(*server, "/api/common_json_post/", form).status, 400);
  // A POST that is not a multipart form is refused too, and its raw body is stored.
  FetchOptions notForm;
  notForm.postBody = "index=common_soft_install";
  EXPECT_EQ(Fetch(server->Url(kReportPath), notForm).status, 400);
  // Cut short: the closing delimiter never comes.
  EXPECT_EQ(PostForm(*server, kReportPath, form.substr(0, form.size() - 14)).status, 400);
  // A GET on the report path is refused with 405 and not stored; an unknown path gets 404, since
  // no file is being served.
  EXPECT_EQ(Fetch(server->Url(kReportPath)).status, 405);
  EXPECT_EQ(Fetch(server->Url("/download/x.bin")).status, 404);  // no file served

  // Four records, one per refused POST in order, so records[2] is the plain body and records[3]
  // the cut form.
  const auto records = WaitForRecords(Folder("reports"), 4);
  ASSERT_EQ(records.size(), 4u);  // the GET was not taken
  EXPECT_EQ(records[2].files.at("body"), "index=common_soft_install");
  EXPECT_EQ(records[3].files.count("body"), 1u);
}

TEST_F(ServiceStandInTest, ReportAnswersFollowTheOptions) {
  const std::string form = FormBody({{"index", "common_soft_install", ""}});
  {
    // The answer text holds a backslash followed by n, and the body comes back with a real
    // newline, so the server reads that escape.
    auto server = Start({"--stats-dir", Folder("a"), "--stats-answer", R"({"result":{"res":1}}\n)",
                         "--stats-status", "202"});
    ASSERT_TRUE(server->IsRunning()) << server->Error();
    const FetchResult result = PostForm(*server, kReportPath, form);
    EXPECT_EQ(result.status, 202);
    EXPECT_EQ(result.body, "{\"result\":{\"res\":1}}\n");
  }
  {
    // The first two reports get 500 and the third 200, and all three are stored.
    auto server = Start({"--stats-dir", Folder("b"), "--stats-fail-first", "2"});
    ASSERT_TRUE(server->IsRunning()) << server->Error();
    EXPECT_EQ(PostForm(*server, kReportPath, form).status, 500);
    EXPECT_EQ(PostForm(*server, kReportPath, form).status, 500);
    EXPECT_EQ(PostForm(*server, kReportPath, form).status, 200);
    EXPECT_EQ(WaitForRecords(Folder("b"), 3).size(), 3u);
  }
  {
    auto server = Start({"--stats-dir", Folder("c"), "--stats-hang"});
    ASSERT_TRUE(server->IsRunning()) << server->Error();
    FetchOptions options;
    options.postBody = form;
    options.headers = {std::string("Content-Type: multipart/form-data; boundary=") + kBoundary};
    // The hanging server never answers, so the 700 ms timeout ends the fetch.
    options.timeoutMs = 700;
    const FetchResult result = Fetch(server->Url(kReportPath), options);
    EXPECT_EQ(result.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(WaitForRecords(Folder("c"), 1).size(), 1u);  // stored all the same
  }
}

TEST_F(ServiceStandInTest, UserInfoAnswersTheFileAsItIsNowAndRecordsBodies) {
  const std::string answer = R"({"cscode":0,"data":{"api_version":3,"user_info":{"token_id":"T1"},)"
                             R"("download_info":[],"update_time":"2024-Jan-05"}})";
  // The user file is read at each request, so rewriting it changes the next answer and removing it
  // gives 500.
  const std::string file = scratch_.WriteFile("user.json", answer);
  auto server = Start({"--user-info", file, "--user-info-dir", Folder("asked")});
  ASSERT_TRUE(server->IsRunning()) << server->Error();

  FetchResult result = PostJson(*server, R"({"machine_id":"M1", "email":""})");
  ASSERT_EQ(result.code, CURLE_OK);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, answer);
  EXPECT_EQ(result.Header("content-type"), "application/json");

  scratch_.WriteFile("user.json", R"({"cscode":1})");
  EXPECT_EQ(PostJson(*server, "second").body, R"({"cscode":1})");
  std::filesystem::remove(file);
  EXPECT_EQ(PostJson(*server, "third").status, 500);
  // A GET is refused with 405 and not recorded, so three records remain.
  EXPECT_EQ(Fetch(server->Url(kUserInfoPath)).status, 405);

  const auto records = WaitForRecords(Folder("asked"), 3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].files.at("body"), R"({"machine_id":"M1", "email":""})");
  // Stored head lines end in LF.
  EXPECT_NE(records[0].head.find("Content-Type: application/json\n"), std::string::npos)
      << records[0].head;
  // The request answered with 500 is still recorded.
  EXPECT_EQ(records[2].files.at("body"), "third");
}

TEST_F(ServiceStandInTest, UserInfoFailuresFollowTheOptions) {
  const std::string file = scratch_.WriteFile("user.json", R"({"cscode":0,"data":{}})");
  {
    // Each block starts its own server with one fault option and ends it at the block's close.
    auto server = Start({"--user-info", file, "--user-info-status", "503"});
    ASSERT_TRUE(server->IsRunning()) << server->Error();
    EXPECT_EQ(PostJson(*server, "{}").status, 503);
  }
  {
    auto server = Start({"--user-info", file, "--user-info-fail-first", "1"});
    ASSERT_TRUE(server->IsRunning()) << server->Error();
    EXPECT_EQ(PostJson(*server, "{}").status, 500);
    EXPECT_EQ(PostJson(*server, "{}").status, 200);
  }
  {
    auto server = Start({"--user-info", file, "--user-info-hang"});
    ASSERT_TRUE(server->IsRunning()) << server->Error();
    FetchOptions options;
    options.postBody = "{}";
    options.timeoutMs = 700;
    EXPECT_EQ(Fetch(server->Url(kUserInfoPath), options).code, CURLE_OPERATION_TIMEDOUT);
  }
}

TEST_F(ServiceStandInTest, BadServiceCommandLinesAreRefused) {
  const std::string file = scratch_.WriteFile("user.json", "{}");
  const std::string plainFile = scratch_.WriteFile("plain", "x");
  // Each bad start gives its arguments, the exit code expected and a text the output must mention,
  // such as the option at fault or the path.
  struct BadStart {
    std::vector<std::string> args;
    int exitCode;
    std::string mentions;
  };
  // Exit code 2 covers option misuse: a fault option without its folder or file, or a status out
  // of range. Exit code 1 covers a missing file or a folder below a plain file.
  const BadStart cases[] = {
      {{"--stats-hang"}, 2, "--stats-dir"},
      {{"--user-info-dir", Folder("x")}, 2, "--user-info"},
      {{"--stats-dir", Folder("x"), "--stats-status", "99"}, 2, "--stats-status"},
      {{"--user-info", file, "--user-info-status", "600"}, 2, "--user-info-status"},
      {{"--user-info", Folder("missing.json")}, 1, "missing.json"},
      {{"--stats-dir", plainFile + "/below"}, 1, "plain"},
  };
  for (const BadStart& c : cases) {
    // Labels failures with the case's first argument.
    SCOPED_TRACE(c.args.front());
    const ProgramResult result = RunProgram(ORVANE_MIRROR_EXE, c.args);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_NE(result.output.find(c.mentions), std::string::npos) << result.output;
  }
}

TEST_F(ServiceStandInTest, HelpNamesTheServiceOptions) {
  const ProgramResult result = RunProgram(ORVANE_MIRROR_EXE, {"--help"});
  ASSERT_EQ(result.exitCode, 0);
  // The trailing space in "--user-info " keeps it from matching only as the prefix of the longer
  // user-info options.
  for (const char* option :
       {"--stats-dir", "--stats-answer", "--stats-status", "--stats-fail-first", "--stats-hang",
        "--user-info ", "--user-info-dir", "--user-info-status", "--user-info-fail-first",
        "--user-info-hang"}) {
    EXPECT_NE(result.output.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace stats_test
