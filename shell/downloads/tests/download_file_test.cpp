#include "shell/downloads/download_file.h"

#include "download_fixture.h"
#include "platform/inet/inet_constants.h"

#include <future>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace downloads_test;
namespace inet = platform::inet;

class DownloadFile : public DownloadFixture {
protected:
    std::string fetch(const std::string& address, bool picture = true, bool pull = false,
        std::uint64_t cap = shell::default_download_cap, std::stop_token stop = {})
    {
        shell::download_request request;
        request.address = address;
        request.folder = landed();
        request.pull_format = pull;
        request.picture = picture;
        request.max_body = cap;
        request.stop = std::move(stop);
        return shell::download_file(*layer, session(), request);
    }

    inet::hinternet session()
    {
        if (!session_)
            session_ = layer->open("Talverin", access_type, proxy, {}, 0);
        return session_;
    }

    void TearDown() override
    {
        if (session_)
            layer->close_handle(session_);
    }

    std::shared_ptr<inet::internet> layer = inet::make_curl_internet(patient_times());
    std::uint32_t access_type = inet::open_type_direct;
    std::string proxy;
    inet::hinternet session_ = nullptr;
};

TEST_F(DownloadFile, ASuccessfulReplyIsFiledByteForByte)
{
    for (const auto* scheme : {"http", "HTTP"}) {
        const auto url = std::string(scheme) + stand_in.file_url("pic.png").substr(4);
        const auto path = fetch(url);
        ASSERT_FALSE(path.empty()) << url;
        EXPECT_EQ(read_file(path), read_file(served.file("pic.png")));
    }
    EXPECT_EQ(names_in(landed()), (std::set<std::string> {"pic.png", "pic(0).png"}));
}

TEST_F(DownloadFile, FailuresLeaveNothing)
{
    struct row {
        const char* what;
        standin::reply_fields script;
        std::string name = "pic.png";
        std::uint64_t cap = shell::default_download_cap;
    } rows[] = {
        {"404", {{"http", "404"}}},
        {"500", {{"http", "500"}}},
        {"no such file", {}, "missing.png"},
        {"a drop inside the body", {{"fault", "drop"}, {"after", "3000"}}},
        {"a body without end", {{"endless", "1"}, {"type", "image/png"}}, "pic.png", 200000},
        {"a length over the cap", {}, "big.png", 100000},
        {"redirect to a file", {{"location", "file:///etc/passwd"}}},
        {"an error page as a picture", {}, "page.html"},
    };
    for (const auto& r : rows) {
        if (!r.script.empty())
            stand_in.script("download", r.script);
        EXPECT_EQ(fetch(stand_in.file_url(r.name), true, false, r.cap), "") << r.what;
        EXPECT_TRUE(names_in(landed()).empty()) << r.what;
    }
    // Last, as the silence holds every later reply of the download service: only the idle
    // time-out ends the wait, however soon it comes.
    auto hasty = patient_times();
    hasty.idle_timeout = std::chrono::milliseconds(400);
    layer->close_handle(session());
    session_ = nullptr;
    layer = inet::make_curl_internet(hasty);
    stand_in.script("download", {{"fault", "silence"}});
    EXPECT_EQ(fetch(stand_in.file_url("pic.png")), "");
    EXPECT_TRUE(names_in(landed()).empty());
}

TEST_F(DownloadFile, ElevenRedirectsAreTooMany)
{
    for (int hop = 0; hop < 11; ++hop)
        stand_in.script("download", {{"redirect", "second"}});
    EXPECT_EQ(fetch(stand_in.file_url("pic.png")), "");
    EXPECT_TRUE(names_in(landed()).empty());
}

TEST_F(DownloadFile, ARedirectKeepsTheGivenName)
{
    stand_in.script("download", {{"redirect", "second"}});
    write_file(served.file("other.png"), png_bytes(100));
    stand_in.script("download", {{"location", stand_in.file_url("other.png", "http2")}});
    const auto path = fetch(stand_in.file_url("pic.png"));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, landed() + "/pic.png");
    EXPECT_EQ(read_file(path), png_bytes(100));
}

TEST_F(DownloadFile, ASecureAddressNeverContinuesInTheClear)
{
    const auto secure = "https://127.0.0.1:" + std::to_string(stand_in.port("https")) + "/files/pic.png";
    ASSERT_FALSE(fetch(secure).empty());
    stand_in.script("download", {{"location", stand_in.file_url("pic.png")}});
    EXPECT_EQ(fetch(secure), "");
    EXPECT_EQ(names_in(landed()).size(), 1u);
}

TEST_F(DownloadFile, AnyBytesMakeAPullFileButNotAPicture)
{
    EXPECT_EQ(fetch(stand_in.file_url("page.html"), true), "");
    const auto path = fetch(stand_in.file_url("page.html"), false);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(read_file(path), read_file(served.file("page.html")));
}

TEST_F(DownloadFile, PullNamesNeverMeetAnotherFile)
{
    write_file(served.file("pic.gif"), "GIF89a" + std::string(50, 'x'));
    const auto url = stand_in.file_url("pic.gif");
    EXPECT_EQ(fetch(url, true, true), landed() + "/[pull name=pic.gif]");
    EXPECT_EQ(fetch(url, true, true), landed() + "/[pull name=pic(0).gif]");
    EXPECT_EQ(fetch(url, true, false), landed() + "/pic(1).gif");
    // A plain file of the first free name also takes the name from a pull download.
    write_file(landed() + "/pic(2).gif", "mine");
    EXPECT_EQ(fetch(url, true, true), landed() + "/[pull name=pic(3).gif]");
    EXPECT_EQ(read_file(landed() + "/pic(2).gif"), "mine");
}

TEST_F(DownloadFile, NoAddressOrLinkWritesOutsideTheFolder)
{
    // A file beside the download folder that a hostile name or a planted link would reach.
    const auto beside = landing.path() + "/evil.png";
    write_file(beside, "mine");
    const auto base = "http://127.0.0.1:" + std::to_string(stand_in.port("http")) + "/files/";
    for (const std::string tail : {"..%2F..%2Fevil.png", "..%2fevil.png", "a/../../evil.png", "..\\evil.png",
             "%2e%2e", "..", "%2Fevil.png", "x/%2E%2E%2F%2E%2E%2Fevil.png"}) {
        // Every request is answered with a picture, whatever its path.
        stand_in.script("download", {{"location", stand_in.file_url("pic.png")}});
        const auto path = fetch(base + tail);
        if (!path.empty())
            EXPECT_EQ(path.substr(0, path.find_last_of('/')), landed()) << tail;
        EXPECT_EQ(names_in(landing.path()), (std::set<std::string> {"downloads", "evil.png"})) << tail;
        EXPECT_EQ(read_file(beside), "mine") << tail;
    }
    // Links in the folder under the names a fetch would take are passed by, never followed.
    for (const char* name : {"pic.png", "[pull name=pic(0).png]"})
        ASSERT_EQ(::symlink(beside.c_str(), (landed() + "/" + name).c_str()), 0);
    EXPECT_EQ(fetch(stand_in.file_url("pic.png"), true, true), landed() + "/[pull name=pic(1).png]");
    EXPECT_EQ(read_file(beside), "mine");
}

TEST_F(DownloadFile, SixteenFetchesOfOneNameMakeSixteenFiles)
{
    write_file(served.file("same.png"), png_bytes(20000));
    std::vector<std::future<std::string>> fetches;
    const auto shared = session();
    for (int i = 0; i < 16; ++i)
        fetches.push_back(std::async(std::launch::async, [&, shared] {
            shell::download_request request;
            request.address = stand_in.file_url("same.png");
            request.folder = landed();
            request.picture = true;
            return shell::download_file(*layer, shared, request);
        }));
    std::set<std::string> paths;
    for (auto& fetched : fetches)
        paths.insert(fetched.get());
    EXPECT_EQ(paths.size(), 16u);
    EXPECT_EQ(paths.count(""), 0u);
    for (const auto& path : paths)
        EXPECT_EQ(read_file(path), png_bytes(20000)) << path;
}

TEST_F(DownloadFile, AnFtpAddressIsFetched)
{
    const auto url = "ftp://demo:secret@127.0.0.1:" + std::to_string(stand_in.port("ftp")) + "/hello.txt";
    const auto path = fetch(url, false, false);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, landed() + "/hello.txt");
    EXPECT_EQ(read_file(path), "A small file to fetch.\r\n");
}

TEST_F(DownloadFile, AStopEndsAHeldTransferAndLeavesNothing)
{
    layer = inet::make_curl_internet(patient_times());
    stand_in.script("download", {{"fault", "silence"}});
    std::stop_source stop;
    auto fetched = std::async(std::launch::async, [&] { return fetch(stand_in.file_url("pic.png"), false, false,
                                                          shell::default_download_cap, stop.get_token()); });
    stand_in.wait_event("held download");
    stop.request_stop();
    EXPECT_EQ(fetched.get(), "");
    EXPECT_TRUE(names_in(landed()).empty());
}

TEST_F(DownloadFile, AFileIsFoundUnderItsNameOnlyOnceComplete)
{
    stand_in.script("download", {{"endless", "1"}});
    shell::download_request request;
    request.address = stand_in.file_url("big.bin");
    request.folder = landed();
    std::stop_source stop;
    request.stop = stop.get_token();
    int blocks = 0;
    std::set<std::string> while_fetching;
    request.taken = [&](std::uint64_t) {
        if (++blocks == 4) {
            while_fetching = names_in(landed());
            stop.request_stop();
        }
    };
    EXPECT_EQ(shell::download_file(*layer, session(), request), "");
    ASSERT_EQ(while_fetching.size(), 1u);
    EXPECT_EQ(while_fetching.begin()->front(), '.') << *while_fetching.begin();
    EXPECT_TRUE(names_in(landed()).empty());
}

class ProxiedDownload : public DownloadFile {
protected:
    void use_proxy(std::optional<inet::proxy_credentials> answer)
    {
        layer = inet::make_curl_internet(patient_times([answer](const std::string&) { return answer; }));
        access_type = inet::open_type_proxy;
        proxy = "127.0.0.1:" + std::to_string(stand_in.port("http2"));
    }
};

TEST_F(ProxiedDownload, TheProxyLoginFromTheWorkerLetsItThrough)
{
    stand_in.proxy_credentials("pu", "pp");
    use_proxy(inet::proxy_credentials {"pu", "pp"});
    const auto path = fetch(stand_in.file_url("pic.png"));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(read_file(path), read_file(served.file("pic.png")));
}

TEST_F(ProxiedDownload, ACancelledLoginFilesNothing)
{
    use_proxy(std::nullopt);
    EXPECT_EQ(fetch(stand_in.file_url("pic.png")), "");
    EXPECT_TRUE(names_in(landed()).empty());
}

}
