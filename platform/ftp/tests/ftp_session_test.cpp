/*
 * Tests an FTP session built on libcurl against stand_in, a local server fixture that can be
 * scripted to reply, cut, hold or throttle, and that records each connection's commands and
 * received body. Each test gets a fresh fixture and writes job.tar.gz into a temporary folder with
 * archive(). It then logs in and uploads through the same session object. The tests check the curl
 * code, the FTP reply code and text, and the progress counts. They also check that an upload after
 * a failed or cancelled login transfers nothing. stand_in's records are read only after the upload
 * has returned.
 */
#include "platform/ftp/ftp_session.h"
#include "platform/inet/inet_constants.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"
#include "standin/fixture/quorbis_stand_in.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform::ftp {
namespace {

class FtpSession : public ::testing::Test {
protected:
    // Loopback address, the port stand_in serves FTP on, and user demo; the password is a
    // parameter so a test can log in with a wrong one.
    ftp_endpoint endpoint(const std::string& password = "secret") const
    {
        return {"127.0.0.1", stand_in.port("ftp"), "demo", password};
    }
    // Writes size bytes to job.tar.gz and returns them, so a test can compare them with what the
    // server received.
    std::string archive(std::size_t size)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + 3);
        platform::testing::write_file(folder.file("job.tar.gz"), bytes);
        return bytes;
    }
    // Counts occurrences of word in text, overlapping ones included, because each search resumes
    // one character after the last hit.
    static std::size_t count(const std::string& text, const std::string& word)
    {
        std::size_t n = 0;
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    }

    standin::QuorbisStandIn stand_in;
    platform::testing::temporary_folder folder;
};

TEST_F(FtpSession, UploadsOnTheConnectionItLoggedInOnAndReturnsTheFinalReply)
{
    stand_in.script("ftp", {{"reply", "226-Thanks.\r\n JOB = 4711\r\n226 Done."}});
    const std::string bytes = archive(300000);
    auto session = make_curl_ftp_session(endpoint());
    // upload relies on this login; every later call runs on the same session.
    ASSERT_TRUE(session->login().transferred());
    std::uint64_t last_done = 0;
    std::uint64_t last_total = 0;
    const ftp_result result = session->upload(folder.file("job.tar.gz"), "job.tar.gz",
        [&](std::uint64_t done, std::uint64_t total) {
            last_done = done;
            last_total = total;
            // Returning true lets the upload go on; the numbers from the last call are checked
            // below.
            return true;
        });
    EXPECT_EQ(result.curl_code, 0) << result.error;
    EXPECT_EQ(result.reply_code, 226);
    EXPECT_EQ(result.reply, "226-Thanks.\r\n JOB = 4711\r\n226 Done.");
    EXPECT_EQ(last_done, bytes.size());
    EXPECT_EQ(last_total, bytes.size());
    // Waits until stand_in has stored one connection's record before reading it.
    stand_in.wait_for(1);
    const auto records = stand_in.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].file("body.bin"), bytes);
    const std::string commands = records[0].file("request.txt");
    // One USER and one PASS in the only record show that upload reused the logged-in control
    // connection rather than logging in again.
    EXPECT_EQ(count(commands, "USER demo"), 1u) << commands;
    EXPECT_EQ(count(commands, "PASS "), 1u) << commands;
    EXPECT_NE(commands.find("TYPE I\r\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("STOR job.tar.gz\r\n"), std::string::npos) << commands;
}

TEST_F(FtpSession, AReplyOf552AfterTheDataFails)
{
    archive(1000); // not an archive: the service finds problems
    auto session = make_curl_ftp_session(endpoint());
    ASSERT_TRUE(session->login().transferred());
    const ftp_result result = session->upload(folder.file("job.tar.gz"), "job.tar.gz", {});
    // libcurl reports a 552 final reply as code 70 (CURLE_REMOTE_DISK_FULL), and reply keeps the
    // server's text starting with "552 ".
    EXPECT_EQ(result.curl_code, 70) << result.error;
    EXPECT_EQ(result.reply_code, 552);
    EXPECT_EQ(result.reply.rfind("552 ", 0), 0u) << result.reply;
}

// A data connection cut while the file still goes out: the server's final reply is read from
// the control connection, not the preliminary one before the data.
TEST_F(FtpSession, ADataConnectionCutMidUploadGivesTheServersFinalReply)
{
    stand_in.script("ftp", {{"cut", "100000"}});
    archive(8 << 20); // more than the sockets' buffers take, so the cut fails the upload
    auto session = make_curl_ftp_session(endpoint());
    ASSERT_TRUE(session->login().transferred());
    const ftp_result result = session->upload(folder.file("job.tar.gz"), "job.tar.gz", {});
    EXPECT_NE(result.curl_code, 0) << result.reply;
    EXPECT_FALSE(result.all_sent());
    // 426 is the final reply sent after the cut, read from the control connection.
    EXPECT_EQ(result.reply_code, 426) << result.reply;
    EXPECT_EQ(result.reply, "426 Data connection cut after 100000 bytes.");
}

TEST_F(FtpSession, AWrongPasswordFailsTheLogin)
{
    auto session = make_curl_ftp_session(endpoint("wrong"));
    const ftp_result result = session->login();
    EXPECT_FALSE(result.transferred());
    // 530 is the server's refusal of the login.
    EXPECT_EQ(result.reply_code, 530);
    archive(10);
    // A session whose login failed cannot upload.
    EXPECT_FALSE(session->upload(folder.file("job.tar.gz"), "job.tar.gz", {}).transferred());
}

// A server that keeps its greeting back holds the login until it is asked to stop, not until
// the connection's time-out.
TEST_F(FtpSession, AStopAnswerGivesUpALoginTheServerKeepsWaiting)
{
    // The server keeps back its greeting until release is called.
    stand_in.hold("ftp");
    auto session = make_curl_ftp_session(endpoint());
    std::atomic<bool> held {false};
    // Once stand_in reports it is holding the connection, the flag flips and the login's callback
    // asks the login to stop.
    std::thread stopper([&] {
        stand_in.wait_event("held ftp");
        held = true;
    });
    // The callback returns true to go on and false to stop, so the login runs until held is set.
    const ftp_result result = session->login([&] { return !held.load(); });
    stopper.join();
    // Released only after the login has returned, so the server's hold cannot end the login first.
    stand_in.release("ftp");
    EXPECT_EQ(result.curl_code, CURLE_ABORTED_BY_CALLBACK) << result.error;
    EXPECT_EQ(result.error_number, platform::inet::error_internet_operation_cancelled);
    // No archive was written in this test; the cancelled login alone is expected to make upload
    // fail.
    EXPECT_FALSE(session->upload(folder.file("job.tar.gz"), "job.tar.gz", {}).transferred());
}

TEST_F(FtpSession, LineBreaksInTheAccountOrHostAreRefusedBeforeConnecting)
{
    const ftp_endpoint endpoints[] = {
        {"127.0.0.1", stand_in.port("ftp"), "demo", "secret\r\nNOOP"},
        {"127.0.0.1", stand_in.port("ftp"), "demo\nNOOP", "secret"},
        {std::string("127.0.0.1\0x", 11), stand_in.port("ftp"), "demo", "secret"},
    };
    for (const auto& e : endpoints) {
        const ftp_result result = make_curl_ftp_session(e)->login();
        EXPECT_FALSE(result.transferred());
        // Reply code 0 means no reply was read from any server.
        EXPECT_EQ(result.reply_code, 0) << "no server was asked";
    }
}

TEST_F(FtpSession, AProgressAnswerOfStopEndsTheUploadUnfinished)
{
    // The server is scripted to slow its reading, so the upload takes several progress calls.
    stand_in.script("ftp", {{"fault", "throttle"}, {"rate", "20000"}});
    archive(400000);
    auto session = make_curl_ftp_session(endpoint());
    ASSERT_TRUE(session->login().transferred());
    int calls = 0;
    const ftp_result result = session->upload(folder.file("job.tar.gz"), "job.tar.gz",
        [&](std::uint64_t done, std::uint64_t) { return ++calls < 2 || done == 0; });
    EXPECT_EQ(result.curl_code, 42) << result.error; // aborted by callback
    // An upload stopped by its callback never gets the server's 226.
    EXPECT_NE(result.reply_code, 226);
}

}
}
