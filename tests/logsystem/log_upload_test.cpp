/*
 * Drives an upload of the log folder from end to end against an HTTP server that the test runs
 * itself. A routine started on a scene component zips the folder, posts the archive as a form and
 * then calls back. It advances only while engine frames run, so the tests pump the engine until
 * the callback or a state change arrives. They then check the requests the server recorded, the
 * archive and the log text. The upload reports its progress into the same log files it sends, so
 * those are read back afterwards.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "logsystem/async_zip.h"
#include "logsystem/file_log.h"
#include "logsystem/log_debug.h"
#include "logsystem/log_fixture.h"
#include "logsystem/log_type.h"
#include "logsystem/logger_manager.h"
#include "logsystem/put_log_to_svr.h"
#include "support/http_test_server.h"

namespace fs = std::filesystem;
using LogSystem::FileLog;
using LogSystem::LogDebug;
using LogSystem::LoggerManager;
using LogSystem::LoggerState;
using LogSystem::PutLogToSvr;

namespace {

// The entries of a zip archive held in memory, by name.
std::map<std::string, std::string> Unzip(const std::string& bytes) {
    std::map<std::string, std::string> out;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must stay
    // alive until the archive is closed.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    // ZIP_CHECKCONS makes the open fail on an archive whose directory and entry headers disagree,
    // where a plain open might let it pass.
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!z) {
        // A failed open leaves the source with the caller. After a successful one the archive owns
        // it and zip_close frees it, so it is freed only here.
        if (src) zip_source_free(src);
        ADD_FAILURE() << "not a zip archive: " << zip_error_strerror(&error);
        zip_error_fini(&error);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
        std::string content(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        // Keyed by bare name, so two entries of the same name would collapse into one and show up
        // as a wrong count.
        out[st.name] = content;
    }
    zip_close(z);
    zip_error_fini(&error);
    return out;
}

class Host : public engine::Component {};

class LogUpload : public logtest::LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        host_ = engine::SceneObject::Create("host")->AddComponent<Host>();
        for (const char* path : {"/upload", "/logs"}) {
            server_.Handle(
                path, [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        }
    }
    // Runs one upload of the log folder to `url` to its end.
    void Upload(const std::string& url) {
        // Cleared first, since a true left by an earlier upload would end the wait below at once.
        done_ = false;
        // The path names one file, yet the whole folder that holds it is uploaded.
        host_->StartRoutine(PutLogToSvr::PutFileLog(FileLog::GetLogPath("log_0"), "u42", url, [this] {
            ++completions_;
            done_ = true;
        }));
        // A failed assertion returns from this helper only; the calling test goes on and its own
        // checks run.
        ASSERT_TRUE(Eng().RunUntil([this] { return done_; }, 200000)) << "the upload never completed";
        // One more frame after the callback gives a second, unwanted completion the chance to be
        // counted.
        Eng().RunFrames(1);
    }
    // Joins the three files of the ring, so a message is found whichever of them it was written
    // to.
    std::string AllLogText() const {
        std::string all;
        for (int i = 0; i < 3; ++i) {
            for (const auto& line : Lines(i)) all += line + "\n";
        }
        return all;
    }

    testsupport::HttpTestServer server_;
    Host* host_ = nullptr;
    bool done_ = false;
    int completions_ = 0;
};

TEST_F(LogUpload, TheLogFolderIsZippedAndPostedAsAForm) {
    LogDebug::Init();
    LogDebug::Print("first line");
    // Written after Init, so file 0 stays the current one and this file is merely carried along in
    // the archive.
    std::ofstream(LogFile(2)) << "older run\n";
    fs::create_directories(LogDir() / "old");
    std::ofstream(LogDir() / "old" / "crash.txt") << "deep";

    const auto before = PutLogToSvr::LocalTicks();
    Upload(server_.Url("/upload"));
    const auto after = PutLogToSvr::LocalTicks();
    EXPECT_EQ(completions_, 1);

    const auto requests = server_.RequestsTo("/upload");
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    ASSERT_EQ(r.files.count("logfile"), 1u);
    const auto& logfile = r.files.find("logfile")->second;
    EXPECT_EQ(logfile.filename, "log.zip");

    // Every file of the folder, subfolders included, as a top-level entry with its content.
    const auto entries = Unzip(logfile.content);
    // log_0, log_1, log_2 and crash.txt make four; the subfolder itself must not add an entry.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_NE(entries.at("log_0").find("first line"), std::string::npos);
    EXPECT_EQ(entries.at("log_1"), "");
    EXPECT_EQ(entries.at("log_2"), "older run\n");
    EXPECT_EQ(entries.at("crash.txt"), "deep");
    // The archive stays beside the folder.
    EXPECT_TRUE(fs::exists(temp_.Path() / "Log.zip"));

    ASSERT_EQ(r.files.count("random"), 1u);
    const int random = std::stoi(r.files.find("random")->second.content);
    // Both ends are included, so the value lies in the half-open range from -1000 up to 1000.
    EXPECT_GE(random, -1000);
    EXPECT_LE(random, 999);
    ASSERT_EQ(r.files.count("timestamp"), 1u);
    const long long ticks = std::stoll(r.files.find("timestamp")->second.content);
    // The slack on both sides allows the timestamp to fall a little outside the two readings taken
    // around the upload.
    EXPECT_GE(ticks, before - 10000000);
    EXPECT_LE(ticks, after + 10000000);

    const std::string log = AllLogText();
    // The leading bracket closes the date prefix, so the match shows that the message starts right
    // after it.
    EXPECT_NE(log.find("]userId u42  url " + server_.Url("/upload")), std::string::npos);
    EXPECT_NE(log.find("]log url:" + server_.Url("/upload") + "  fileName:log.zip"), std::string::npos);
    EXPECT_NE(log.find("[LOG_NORMAL]"), std::string::npos);
    EXPECT_NE(log.find("]上传成功"), std::string::npos);
}

TEST_F(LogUpload, AFailingServerOrAFailedZipCompletesOnceAndLogsTheFailure) {
    LogDebug::Init();
    LogDebug::Print("x");
    // The request still arrives and is recorded, only its answer is an error; this is the one
    // request counted at the end.
    server_.SetFault("/upload", testsupport::HttpFault::Status(500));
    Upload(server_.Url("/upload"));
    EXPECT_EQ(completions_, 1);
    EXPECT_NE(AllLogText().find("[LOG_ERROR]"), std::string::npos);
    EXPECT_NE(AllLogText().find("]上传失败"), std::string::npos);

    // A folder that is not there: the zip fails, nothing is posted.
    done_ = false;
    host_->StartRoutine(PutLogToSvr::PutFileLog((temp_.Path() / "nowhere" / "Log" / "log_0").string(), "u",
                                                server_.Url("/upload"), [this] {
                                                    ++completions_;
                                                    done_ = true;
                                                }));
    ASSERT_TRUE(Eng().RunUntil([this] { return done_; }, 1000));
    EXPECT_EQ(completions_, 2);
    // This message is looked for in the engine log, while the failed post above is looked for in
    // the log files.
    EXPECT_EQ(log_.Count(engine::LogType::Error, "日志压缩失败 :"), 1);
    EXPECT_EQ(server_.RequestsTo("/upload").size(), 1u);
}

TEST_F(LogUpload, AnEmptyAddressLogsAnErrorMakesNoZipAndDoesNotComplete) {
    LogDebug::Init();
    host_->StartRoutine(PutLogToSvr::PutFileLog(FileLog::GetLogPath("log_0"), "u", "", [this] { ++completions_; }));
    // The callback never comes here, so waiting for it would only run out; a fixed number of
    // frames is run instead.
    Eng().RunFrames(5);
    EXPECT_EQ(log_.Count(engine::LogType::Error, "=========上传失败url为空======"), 1);
    EXPECT_EQ(completions_, 0);
    EXPECT_FALSE(fs::exists(temp_.Path() / "Log.zip"));
}

TEST_F(LogUpload, TheZipPathReplacesEveryLogOfTheFolder) {
    // The replacement is plain text and not bound to the last path part: "/home/LogUser/Log" holds
    // "Log" twice and both become "Log.zip". A path without "Log" comes back unchanged, so zip and
    // folder then have the same path.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/data/app/../Log", "/data/app/../Log.zip"},
        {"/home/LogUser/Log", "/home/Log.zipUser/Log.zip"},
        {"/plain", "/plain"},
    };
    for (const auto& [folder, zip] : cases) EXPECT_EQ(PutLogToSvr::ZipPath(folder), zip) << folder;
}

TEST_F(LogUpload, InitWithAStoredUserAndAddressUploadsAndReturnsToNormal) {
    // The user and the address must be stored before Init, which starts the upload by itself when
    // it finds them.
    LogDebug::SetUserID("player7");
    LogDebug::SetUploadUrl(server_.Url("/logs"));
    LoggerManager* m = LoggerManager::Intance();
    EXPECT_EQ(m->GetUserID(), "player7");
    EXPECT_EQ(m->GetUploadUrl(), server_.Url("/logs"));
    LogDebug::Init();
    // Init only begins the upload; the state returns to Normal while the frames below run.
    EXPECT_EQ(m->loggerState, LoggerState::UpLoading);
    ASSERT_TRUE(Eng().RunUntil([m] { return m->loggerState == LoggerState::Normal; }, 200000));
    EXPECT_EQ(server_.RequestsTo("/logs").size(), 1u);

    // Without an address nothing is due.
    LogDebug::SetUploadUrl("");
    m->PutFileToSever();
    EXPECT_EQ(m->loggerState, LoggerState::Normal);
}

}  // namespace
