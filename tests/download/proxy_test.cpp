// Choosing a proxy from the system's settings, and the engine's use of one, with the loopback
// test server standing in for the proxy.
#include <gtest/gtest.h>

#include <string>

#include "download/engine_fixture.h"
#include "download/engine_texts.h"
#include "platform/proxy.h"

namespace download {
namespace {

using dltest::EventLog;
using dltest::TestServer;
using namespace platform::proxy_rules;

TEST(ProxyRules, ReadsProxyAddressesInTheirUsualSpellings) {
  platform::ProxyServer p = parseProxyAddress("http://user:secret@proxy.example:3128/");
  EXPECT_EQ(p.host, "proxy.example");
  EXPECT_EQ(p.port, 3128);
  p = parseProxyAddress(" 10.0.0.1:8080 ");
  EXPECT_EQ(p.host, "10.0.0.1");
  EXPECT_EQ(p.port, 8080);
  p = parseProxyAddress("HTTP://[::1]:9000");
  EXPECT_EQ(p.host, "::1");
  EXPECT_EQ(p.port, 9000);
  EXPECT_EQ(parseProxyAddress("proxy.example").port, 80);
  EXPECT_TRUE(parseProxyAddress("").direct());
  EXPECT_TRUE(parseProxyAddress("socks5://proxy.example:1080").direct());
}

TEST(ProxyRules, ValuesThatNameNoUsableProxyAreMalformedNotDirect) {
  const std::string malformed[] = {
      "proxy.example:8080:8080", "http://proxy.example:8080:8080/", "proxy.example:99999", "proxy.example:",
      "http://:8080",            "http://user@/",                   "pro xy.example:80",   "[::1",
      std::string(70000, 'a') + ".example:8080",
  };
  for (const std::string& value : malformed) {
    platform::ProxyServer p = parseProxyAddress(value);
    EXPECT_TRUE(p.malformed) << value.substr(0, 40);
    EXPECT_FALSE(p.direct()) << value.substr(0, 40);
  }
  EXPECT_FALSE(parseProxyAddress(std::string(253, 'a') + ":8080").malformed);
  EXPECT_FALSE(parseProxyAddress("[::1]:9000").malformed);
  EXPECT_TRUE(parseProxyAddress("  ").direct());
  EXPECT_TRUE(pickFromWindowsList("http=web:80:80;https=secure:8443", false).malformed);
}

TEST(ProxyRules, NoProxyCoversNamesTheirSubdomainsAndPorts) {
  const char* list = "localhost, .corp.example,files.example:8080 10.1.2.3";
  EXPECT_TRUE(bypassedByNoProxy(list, "localhost", 80));
  EXPECT_TRUE(bypassedByNoProxy(list, "a.corp.example", 80));
  EXPECT_TRUE(bypassedByNoProxy(list, "corp.example", 443));
  EXPECT_TRUE(bypassedByNoProxy(list, "FILES.example.", 8080));
  EXPECT_FALSE(bypassedByNoProxy(list, "files.example", 80));
  EXPECT_TRUE(bypassedByNoProxy(list, "10.1.2.3", 80));
  EXPECT_FALSE(bypassedByNoProxy(list, "10.1.2.30", 80));
  EXPECT_FALSE(bypassedByNoProxy(list, "notcorp.example", 80));
  EXPECT_FALSE(bypassedByNoProxy(list, "example", 80));
  EXPECT_TRUE(bypassedByNoProxy("*", "anything", 1));
  EXPECT_FALSE(bypassedByNoProxy("", "anything", 1));
}

TEST(ProxyRules, WindowsListsPickTheSchemesEntryAndHonourTheBypassList) {
  platform::ProxyServer p = pickFromWindowsList("http=web:3128;https=secure:8443;ftp=f:21", true);
  EXPECT_EQ(p.host, "secure");
  EXPECT_EQ(p.port, 8443);
  EXPECT_EQ(pickFromWindowsList("http=web:3128;https=secure:8443", false).host, "web");
  EXPECT_TRUE(pickFromWindowsList("ftp=f:21", false).direct());
  EXPECT_EQ(pickFromWindowsList("one:8080", true).host, "one");
  EXPECT_EQ(pickFromWindowsList("http://one:8080; two:8080", false).host, "one");
  const char* bypass = "*.corp.example;10.*;<local>";
  EXPECT_TRUE(bypassedByWindowsList(bypass, "files.corp.example"));
  EXPECT_TRUE(bypassedByWindowsList(bypass, "10.9.8.7"));
  EXPECT_TRUE(bypassedByWindowsList(bypass, "intranet"));
  EXPECT_FALSE(bypassedByWindowsList(bypass, "files.example"));
  EXPECT_FALSE(bypassedByWindowsList(bypass, "110.9.8.7"));
  EXPECT_FALSE(bypassedByWindowsList("", "intranet"));
}

class ProxiedEngine : public ::testing::Test {
 protected:
  dltest::TempFolder folder;
  std::string file;
  EventLog log;
  DownloadEngine engine;
  std::string body = dltest::patternBody(150000);
  TestServer proxy{body};
  std::vector<std::string> askedFor;

  void SetUp() override {
    file = folder.path("patch.bin.tmp");
    EngineRules rules = dltest::quickRetries(2);
    rules.proxyFor = [this](bool secure, const std::string& host, int port) {
      askedFor.push_back((secure ? "https " : "http ") + host + " " + std::to_string(port));
      return platform::ProxyServer{"127.0.0.1", proxy.port()};
    };
    engine.setRules(rules);
  }
};

TEST_F(ProxiedEngine, PlainHttpGoesToTheProxyWithTheWholeAddress) {
  ASSERT_TRUE(engine.start(log.params("http://files.example:81/patch.bin?t=1", file)));
  ASSERT_TRUE(log.waitForEnd());
  EXPECT_TRUE(engine.completed());
  EXPECT_EQ(dltest::readFile(file), body);
  std::vector<std::string> requests = proxy.requests();
  ASSERT_GE(requests.size(), 2u);
  for (const std::string& r : requests) {
    EXPECT_EQ(r.rfind("GET http://files.example:81/patch.bin?t=1 HTTP/1.1\r\nHost: files.example:81\r\n", 0), 0u) << r;
  }
  // Asked once for the task, not once per connection.
  EXPECT_EQ(askedFor, std::vector<std::string>{"http files.example 81"});
  EXPECT_EQ(engine.failure(), DownloadFailure::none);
}

TEST_F(ProxiedEngine, HttpsAsksForATunnelAndA407EndsTheDownload) {
  proxy.rawAnswer("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n"
                  "Content-Length: 0\r\n\r\n", 100);
  ASSERT_TRUE(engine.start(log.params("https://files.example/patch.bin", file)));
  ASSERT_TRUE(log.waitForEnd());
  EXPECT_FALSE(engine.completed());
  EXPECT_EQ(engine.failure(), DownloadFailure::proxyRefused);
  std::vector<std::string> requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);  // no retry: the proxy would only refuse again
  EXPECT_EQ(requests[0].rfind("CONNECT files.example:443 HTTP/1.1\r\nHost: files.example:443\r\n", 0), 0u);
  EXPECT_TRUE(log.saidText(std::string(texts::kProxyRefused) + "407]"));
}

TEST_F(ProxiedEngine, A407ToAPlainRequestEndsTheDownloadToo) {
  proxy.status = 407;
  ASSERT_TRUE(engine.start(log.params("http://files.example/patch.bin", file)));
  ASSERT_TRUE(log.waitForEnd());
  EXPECT_EQ(engine.failure(), DownloadFailure::proxyRefused);
  EXPECT_EQ(proxy.requests().size(), 1u);
}

// Whatever else than a tunnel the proxy answers to CONNECT, it answers every time.
TEST_F(ProxiedEngine, AnOversizedOrMalformedTunnelAnswerEndsTheDownloadAtOnce) {
  std::string manyLines;
  for (int i = 0; i < 3000; ++i) manyLines += "X-Filler: " + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::string answer;
  };
  const Case cases[] = {
      {"a 407 with a 200 KB head", "HTTP/1.1 407 Proxy Authentication Required\r\nX-Pad: " +
                                       std::string(200 * 1024, 'p') + "\r\n\r\n"},
      {"3000 header lines", "HTTP/1.1 200 Connection established\r\n" + manyLines + "\r\n"},
      {"a status that is no number", "HTTP/1.1 2OO Connection established\r\n\r\n"},
      {"a redirect", "HTTP/1.1 302 Found\r\nLocation: http://elsewhere.example/\r\n\r\n"},
      {"bytes before TLS", "HTTP/1.1 200 Connection established\r\n\r\nnot a TLS record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog events;
    size_t before = proxy.requests().size();
    proxy.rawAnswer(c.answer, 100);
    ASSERT_TRUE(engine.start(events.params("https://files.example/patch.bin", file)));
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_FALSE(engine.completed());
    EXPECT_EQ(engine.failure(), DownloadFailure::proxyRefused);
    EXPECT_TRUE(events.saidText(texts::kProxyRefused));
    EXPECT_EQ(proxy.requests().size() - before, 1u);
  }
}

TEST(DirectEngine, AMalformedProxySettingEndsTheDownloadAtOnceAndSendsNothing) {
  TestServer server(dltest::patternBody(1000));
  dltest::TempFolder folder;
  EventLog log;
  DownloadEngine engine;
  EngineRules rules = dltest::quickRetries(2);
  rules.proxyFor = [](bool, const std::string&, int) { return parseProxyAddress("127.0.0.1:8080:8080"); };
  engine.setRules(rules);
  ASSERT_TRUE(engine.start(log.params(server.url(), folder.path("patch.bin.tmp"))));
  ASSERT_TRUE(log.waitForEnd());
  EXPECT_FALSE(engine.completed());
  EXPECT_EQ(engine.failure(), DownloadFailure::proxyInvalid);
  EXPECT_TRUE(log.saidText(std::string(texts::kProxyInvalid) + "127.0.0.1]"));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProxiedEngine, ATunnelThatFailsOnTheWayIsTriedAgainWithoutBlamingTheProxy) {
  proxy.rawAnswer("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", 100);
  ASSERT_TRUE(engine.start(log.params("https://files.example:8443/patch.bin", file)));
  ASSERT_TRUE(log.waitForEnd());
  EXPECT_FALSE(engine.completed());
  EXPECT_EQ(engine.failure(), DownloadFailure::none);
  EXPECT_EQ(proxy.requests().size(), 3u);  // the first try and two retries
}

TEST(DirectEngine, AServerAnswering407IsNoProxyRefusal) {
  TestServer server(dltest::patternBody(1000));
  server.status = 407;
  dltest::TempFolder folder;
  EventLog log;
  DownloadEngine engine;
  EngineRules rules = dltest::quickRetries(1);
  rules.proxyFor = [](bool, const std::string&, int) { return platform::ProxyServer{}; };
  engine.setRules(rules);
  ASSERT_TRUE(engine.start(log.params(server.url(), folder.path("x.tmp"))));
  ASSERT_TRUE(log.waitForEnd());
  EXPECT_FALSE(engine.completed());
  EXPECT_EQ(engine.failure(), DownloadFailure::none);
}

}  // namespace
}  // namespace download
