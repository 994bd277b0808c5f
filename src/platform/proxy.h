#pragma once
#include <string>
#include <string_view>

namespace platform {

// Where one connection goes first: straight to the server (empty host) or to a proxy.
struct ProxyServer {
  std::string host;
  int port = 0;
  // The settings name a proxy that cannot be used as written (a broken port, a host that is
  // no host name): nothing is sent, neither to it nor past it.
  bool malformed = false;
  bool direct() const { return host.empty() && !malformed; }
};

// The proxy the user's system settings name for one address (http or https, host, port):
// on Linux the http_proxy, https_proxy and no_proxy variables (or their upper-case forms),
// on Windows the user's Internet settings through WinHTTP, with automatic detection and
// configuration scripts. Direct when none applies. May take a while where a script has to
// be found and run, so callers ask once per server.
ProxyServer systemProxyFor(bool secure, const std::string& host, int port);

// The shared reading of proxy settings, used by both systems' lookups.
namespace proxy_rules {

// "http://user:password@host:port/", "host:port" or "host"; port 80 when none is given.
// Direct for an empty text or a scheme other than http; malformed for a port that is no
// port, a second colon outside brackets, or a host that no name or address could be.
ProxyServer parseProxyAddress(std::string_view text);
// Whether a no_proxy list ("*", or names, domains and addresses separated by commas or blanks,
// each optionally ":port"; a name also covers its subdomains) leaves `host` out.
bool bypassedByNoProxy(std::string_view list, std::string_view host, int port);
// From a Windows proxy list: "host:port", or per-scheme entries "http=h:p;https=h:p".
ProxyServer pickFromWindowsList(std::string_view list, bool secure);
// Whether a Windows bypass list ("<local>", "*.example.com", "10.*", separated by ';' or
// blanks) leaves `host` out.
bool bypassedByWindowsList(std::string_view list, std::string_view host);

}  // namespace proxy_rules

}  // namespace platform
