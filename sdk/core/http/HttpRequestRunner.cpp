/*
 * Sends JSON POST requests through libcurl from coroutines and turns what goes wrong into one
 * exception type. FinishRequest parses the URL into an immutable request; RunWithRetriesAsync then
 * asks the transport whether it may be sent, looks the host up if a DNS time-out is set, and loops
 * over attempts, each a blocking Send on a worker. An attempt reports its response or error as a
 * value, which the retry policy reads to go on or stop. Transfers under one client name share a
 * curl cache kept per world. The text helpers at the end mask and shorten server messages for
 * logs.
 */
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "engine/World.h"
#include "engine/WorldLocal.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/http/Http.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Foundation {
namespace {

using Clock = std::chrono::steady_clock;
// Bounds how long connections and name lookups cached under one client name are reused.
constexpr auto kClientLifetime = std::chrono::minutes(15);

// Must run before other curl calls: Send and FinishRequest both start with it. The once flag
// matters because either may be entered from several threads, and curl's global set-up must not
// run twice at the same time.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A named client: connections, name lookups and TLS sessions are shared by its
// requests until it is replaced.
class HttpClient {
 public:
  // The share handle keeps `this` as the argument of its lock callbacks, so the object must stay
  // at one address for its whole life. That is why copying is deleted, which rules out moving as
  // well.
  HttpClient() : created_(Clock::now()), share_(curl_share_init()) {
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &HttpClient::Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &HttpClient::Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  }
  // Curl refuses to free a share that an easy handle still uses, so transfers have to detach
  // before the last reference to the client goes. The mutexes are still alive here, since members
  // are destroyed after this body.
  ~HttpClient() { curl_share_cleanup(share_); }
  HttpClient(const HttpClient&) = delete;

  CURLSH* Share() const { return share_; }
  // Age counts from creation, not from last use, so a client in constant use is replaced too.
  bool Expired(Clock::time_point now) const { return now - created_ >= kClientLifetime; }

 private:
  // Curl calls this around its accesses to shared data. The access mode is ignored: readers take
  // the same exclusive mutex as writers.
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<HttpClient*>(self)->locks_[Index(data)].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) { static_cast<HttpClient*>(self)->locks_[Index(data)].unlock(); }
  static std::size_t Index(curl_lock_data d) { return static_cast<std::size_t>(d) % kLocks; }

  // One mutex for each kind of data curl can share, so a name lookup does not wait for the TLS
  // session cache. Index takes the remainder only to stay inside the array; a valid kind maps to
  // itself.
  static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
  Clock::time_point created_;
  CURLSH* share_;
  std::mutex locks_[kLocks];
};

// Per world; reached from workers, hence the lock.
struct HttpClients {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<HttpClient>> byName;
};

// Returns the client for a name, making a new one when there is none or the old one is past its
// lifetime. Replacing only drops the map's reference: a transfer that holds the old client through
// its shared_ptr finishes on it, and later requests get the new one.
std::shared_ptr<HttpClient> AcquireClient(const std::string& name) {
  auto& clients = engine::WorldLocal<HttpClients>::Get();
  std::lock_guard lock(clients.mutex);
  auto& slot = clients.byName[name];
  if (!slot || slot->Expired(Clock::now())) slot = std::make_shared<HttpClient>();
  return slot;
}

// Compares exact text, so "LOCALHOST" or another address of the loopback range does not count and
// stays bound to HTTPS. The bracketed form is listed because a host cut from a URL keeps the
// brackets of an IPv6 literal.
bool IsLoopbackHost(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

// An empty result means there is no special name for the code; ToExecutionException then falls
// back to curl's own error text.
std::string StatusNameOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "NameResolutionFailure";
    case CURLE_COULDNT_CONNECT: return "ConnectFailure";
    case CURLE_SEND_ERROR: return "SendFailure";
    case CURLE_RECV_ERROR: return "ReceiveFailure";
    case CURLE_GOT_NOTHING: return "ConnectionClosed";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return "TrustFailure";
    case CURLE_SSL_CONNECT_ERROR: return "SecureChannelFailure";
    case CURLE_UNSUPPORTED_PROTOCOL: return "UnsupportedProtocol";
    default: return {};
  }
}

// State of one Send, handed to the curl callbacks as their user pointer. They run inside
// curl_easy_perform on the calling thread, so no lock is needed.
struct Transfer {
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  engine::CancelToken token;
  std::size_t maxBody = 0;
  // Tells a stop at the size cap from other write failures, which curl reports with the same code.
  bool tooLarge = false;
};

// curl hands the body over decoded: the cap holds for what a compressed body inflates to.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // The body never grows past maxBody, so the subtraction cannot wrap. With a cap of 10 and 7
  // bytes held, a chunk of 3 fits and a chunk of 4 is refused whole.
  if (n > transfer->maxBody - transfer->body.size()) {
    transfer->tooLarge = true;
    return 0;  // any count but n ends the transfer
  }
  transfer->body.append(data, n);
  return n;
}

// Called once per header line. Names keep the case they came in, and repeated headers stay as
// separate entries in order of arrival. The blank line that closes the head has no colon and is
// passed over.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  std::string_view line(data, size * count);
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    auto trim = [](std::string_view s) {
      while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
      while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
      return std::string(s);
    };
    static_cast<Transfer*>(user)->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  } else if (line.rfind("HTTP/", 0) == 0) {
    // Without this, headers of an interim answer would be mixed with those of the final one.
    static_cast<Transfer*>(user)->headers.clear();  // a new response head (after an interim 1xx)
  }
  // The full count is returned for skipped lines too, since any other number would end the
  // transfer.
  return size * count;
}

// Curl calls this regularly during a transfer, which is how a cancelled token reaches a blocking
// call. A result other than 0 makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->token.IsCancelled() ? 1 : 0;
}

// "host:port:a1,a2": curl tries the next address when one cannot be reached.
std::string ResolveEntry(const HttpRequestData& request, const std::vector<std::string>& addresses) {
  std::string entry = request.Host + ":" + std::to_string(request.Port) + ":";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) entry += ',';
    const std::string& a = addresses[i];
    // Colons separate the fields of the entry, so an IPv6 address goes in brackets unless it
    // already has them.
    entry += a.find(':') != std::string::npos && a.front() != '[' ? "[" + a + "]" : a;
  }
  return entry;
}

double RealNow() {
  engine::World* w = engine::World::Current();
  return w ? w->ClockNow(engine::TimeKind::Real) : 0.0;
}

}  // namespace

// An empty optional means the request may go out; otherwise the text says why not. The scheme is
// compared in lower case, the form FinishRequest leaves it in. Plain HTTP needs both the option
// and a loopback host.
std::optional<std::string> CurlTransport::Refusal(const HttpRequestData& request) const {
  if (request.Scheme == "https") return std::nullopt;
  if (request.Scheme == "http" && options_.AllowPlainHttpToLoopback && IsLoopbackHost(request.Host))
    return std::nullopt;
  return "Refused to send a request that is not HTTPS to " + request.Host + ".";
}

// Blocks until the system resolver answers, so ResolveAsync runs it on a thread of its own. A
// failed lookup gives an empty list rather than an exception, and the resolver's order of
// addresses is kept.
std::vector<std::string> CurlTransport::Resolve(const std::string& host) const {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, the resolver may list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  // The resolver wants an IPv6 literal without its URL brackets: "[::1]" becomes "::1".
  std::string bare = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
  std::vector<std::string> out;
  if (getaddrinfo(bare.c_str(), nullptr, &hints, &result) != 0) return out;
  for (addrinfo* a = result; a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const char* written = nullptr;
    if (a->ai_family == AF_INET)
      written = inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
    else if (a->ai_family == AF_INET6)
      written = inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text);
    if (written && std::find(out.begin(), out.end(), std::string(text)) == out.end()) out.emplace_back(text);
  }
  freeaddrinfo(result);
  return out;
}

// Makes one blocking attempt. A status such as 404 or 503 is a normal return here; exceptions
// stand for transfers that gave no usable response. Empty `addresses` leaves the name lookup to
// curl.
HttpResponse<> CurlTransport::Send(const HttpRequestData& request, const std::vector<std::string>& addresses,
                                   const engine::CancelToken& token) const {
  // Checked here as well as in RunWithRetriesAsync, so a direct call to Send meets the same rule.
  if (auto refusal = Refusal(request)) throw HttpTransportException(*refusal, "UnsupportedProtocol");
  GlobalInit();
  // Declared before the easy handle and therefore destroyed after it, also when an exception
  // leaves the function early: the share outlives the handle that uses it.
  auto client = AcquireClient(request.HttpClientName);
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw HttpTransportException("Cannot create a transfer.", {});
  CURL* h = curl.get();

  Transfer transfer;
  transfer.token = token;
  transfer.maxBody = request.MaxResponseBytes;
  struct curl_slist* headers = nullptr;
  struct curl_slist* resolve = nullptr;
  // Curl does not copy these lists, so they may be freed only once the handle is gone.
  auto freeLists = [&] {
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
  };
  if (request.Body) headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
  // A header name with nothing after the colon removes curl's own header. Without it, curl may
  // hold a larger body back while it waits for a "100 Continue".
  headers = curl_slist_append(headers, "Expect:");
  for (auto& [name, value] : request.Headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  if (!addresses.empty()) resolve = curl_slist_append(resolve, ResolveEntry(request, addresses).c_str());

  const bool plainHttp = request.Scheme == "http";  // let through by Refusal: a loopback host
  curl_easy_setopt(h, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  // Without a body this binds to an empty temporary that lives as long as the reference. Curl
  // keeps only the pointer given to CURLOPT_POSTFIELDS, so the string has to last until the
  // transfer ends.
  const std::string& body = request.Body ? *request.Body : std::string();
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  // With the size given, curl does not look for a terminating zero, and a missing body goes out as
  // a POST of length 0.
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  if (resolve) curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  // Covers the whole attempt, from connecting to the last byte: 2.5 seconds become 2500.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TimeoutSeconds * 1000.0));
  // An announced length over the cap ends the transfer before the body comes.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.MaxResponseBytes));
  // Keeps curl from using signals for its time-outs, which would not work in a process where
  // several threads run transfers.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A redirect comes back as an ordinary 3xx response, so headers and body are not sent on to
  // another host.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, plainHttp ? "http" : "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Turns off any proxy taken from the environment, so loopback traffic stays on this machine.
  if (IsLoopbackHost(request.Host)) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_SHARE, client->Share());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  // Curl skips the progress callback unless this is 0, and cancelling would then have no effect.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = curl_easy_perform(h);
  long status = 0;
  char* contentType = nullptr;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
  // Copied now because the pointer belongs to the handle and dies with it.
  std::string type = contentType ? contentType : "";
  // Order matters from here: detach from the share, free the handle, then free the lists it
  // pointed to.
  curl_easy_setopt(h, CURLOPT_SHARE, nullptr);
  curl.reset();
  freeLists();

  // Tested first because a stop by OnBody arrives as a plain write error, which the last check
  // would report as a transport failure. The second condition covers a body refused on its
  // announced length.
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) throw HttpResponseTooLargeException(request.MaxResponseBytes);
  if (code == CURLE_OPERATION_TIMEDOUT) throw HttpAttemptTimeoutException();
  // The token is asked as well, so an abort without a cancel is reported as a transport failure.
  if (code == CURLE_ABORTED_BY_CALLBACK && token.IsCancelled()) throw engine::OperationCancelledError();
  if (code != CURLE_OK) throw HttpTransportException(curl_easy_strerror(code), StatusNameOf(code));

  HttpResponse<> response;
  response.StatusCode = static_cast<int>(status);
  response.ContentType = std::move(type);
  response.Content = std::move(transfer.body);
  response.Headers = std::move(transfer.headers);
  return response;
}

std::string_view ToString(HttpRequestFailureCause cause) {
  switch (cause) {
    case HttpRequestFailureCause::Other: return "Other";
    case HttpRequestFailureCause::NonSuccessStatusCode: return "NonSuccessStatusCode";
    case HttpRequestFailureCause::Timeout: return "Timeout";
    case HttpRequestFailureCause::UnsupportedResponsePayload: return "UnsupportedResponsePayload";
    case HttpRequestFailureCause::ConnectionError: return "ConnectionError";
  }
  // Reached only by a value that matches none of the enumerators.
  return "Other";
}

// A code outside the table comes back as its digits, so 299 gives "299" and the result is never
// empty.
std::string HttpStatusName(int code) {
  static const std::unordered_map<int, const char*> names = {
      {100, "Continue"}, {101, "SwitchingProtocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
      {203, "NonAuthoritativeInformation"}, {204, "NoContent"}, {205, "ResetContent"}, {206, "PartialContent"},
      {300, "MultipleChoices"}, {301, "MovedPermanently"}, {302, "Found"}, {303, "SeeOther"}, {304, "NotModified"},
      {307, "TemporaryRedirect"}, {308, "PermanentRedirect"}, {400, "BadRequest"}, {401, "Unauthorized"},
      {402, "PaymentRequired"}, {403, "Forbidden"}, {404, "NotFound"}, {405, "MethodNotAllowed"},
      {406, "NotAcceptable"}, {407, "ProxyAuthenticationRequired"}, {408, "RequestTimeout"}, {409, "Conflict"},
      {410, "Gone"}, {411, "LengthRequired"}, {412, "PreconditionFailed"}, {413, "RequestEntityTooLarge"},
      {414, "RequestUriTooLong"}, {415, "UnsupportedMediaType"}, {416, "RequestedRangeNotSatisfiable"},
      {417, "ExpectationFailed"}, {421, "MisdirectedRequest"}, {422, "UnprocessableEntity"}, {423, "Locked"},
      {424, "FailedDependency"}, {426, "UpgradeRequired"}, {428, "PreconditionRequired"}, {429, "TooManyRequests"},
      {431, "RequestHeaderFieldsTooLarge"}, {451, "UnavailableForLegalReasons"}, {500, "InternalServerError"},
      {501, "NotImplemented"}, {502, "BadGateway"}, {503, "ServiceUnavailable"}, {504, "GatewayTimeout"},
      {505, "HttpVersionNotSupported"}, {507, "InsufficientStorage"}, {508, "LoopDetected"},
      {511, "NetworkAuthenticationRequired"}};
  auto it = names.find(code);
  return it == names.end() ? std::to_string(code) : it->second;
}

HttpRequestExecutionException::HttpRequestExecutionException(HttpRequestFailureCause cause, const std::string& message,
                                                             std::optional<HttpResponse<>> response, int attempts,
                                                             std::exception_ptr inner)
    : SdkException(message, std::move(inner)), cause_(cause), response_(std::move(response)), attempts_(attempts) {}


// Retries server errors and most exceptions, time-outs of a single attempt among them. A response
// below 500 is final, so 404 and 429 are not tried again. Neither is a cancelled attempt, nor a
// result with no response and no error.
bool HttpRetryPolicy::DefaultShouldRetry(const HttpRunResult& attempt) {
  if (attempt.Response) return attempt.Response->StatusCode >= 500;
  if (!attempt.Error) return false;
  try {
    std::rethrow_exception(attempt.Error);
  } catch (const engine::OperationCancelledError&) {
    return false;
  } catch (const HttpResponseTooLargeException&) {
    return false;  // the same answer again would be as large
  } catch (...) {
    return true;
  }
}

// Fills the gaps left in the options, so the other methods can call the transport and both policy
// functions without checking them.
HttpRequestRunner::HttpRequestRunner(HttpRunnerOptions options)
    : transport_(options.Transport ? std::move(options.Transport) : std::make_shared<const CurlTransport>()),
      retry_(std::move(options.RetryPolicy)) {
  if (!retry_.Delay) retry_.Delay = &HttpRetryPolicy::DefaultDelay;
  if (!retry_.ShouldRetry) retry_.ShouldRetry = &HttpRetryPolicy::DefaultShouldRetry;
}

std::shared_ptr<const HttpRequestRunner> HttpRequestRunner::Default() {
  // The pointer is never deleted, so the shared runner stays usable while other static objects are
  // being destroyed at exit.
  static const auto* runner = new std::shared_ptr<const HttpRequestRunner>(std::make_shared<const HttpRequestRunner>());
  return *runner;
}

namespace {
// One lookup, shared by its thread and the request that waits for it (which may give up first).
struct Lookup {
  std::mutex mutex;
  // Guarded by the mutex, like the addresses. A failed lookup is done with an empty list, which
  // differs from one still running.
  bool done = false;
  std::vector<std::string> addresses;
};

// Lookups whose thread has not ended yet: a resolver that hangs on every name
// must not gather threads without bound.
std::atomic<int> gLookupsInFlight{0};
constexpr int kMaxLookupsInFlight = 16;

// Returns false if the limit is reached or no thread can be started; `lookup` then never becomes
// done and must not be waited for.
bool StartLookup(std::shared_ptr<const IHttpTransport> transport, std::string host, std::shared_ptr<Lookup> lookup) {
  // Adding first and looking at the old value claims the slot in one step, so two callers cannot
  // both take the last one. With 16 in flight the old value is 16, and the claim is taken back.
  if (gLookupsInFlight.fetch_add(1) >= kMaxLookupsInFlight) {
    gLookupsInFlight.fetch_sub(1);
    return false;
  }
  try {
    // The thread owns its copies of all it uses, so it may outlive both the request that gave up
    // on it and the runner.
    std::thread([transport = std::move(transport), host = std::move(host), lookup] {
      std::vector<std::string> addresses;
      try {
        // An exception that left the thread would end the process. It is dropped here, and the
        // waiting side sees an empty list.
        addresses = transport->Resolve(host);
      } catch (...) {
      }
      {
        std::lock_guard lock(lookup->mutex);
        lookup->addresses = std::move(addresses);
        lookup->done = true;
      }
      // The slot is freed when the resolver returns, not when the request stops waiting, so the
      // limit counts real threads.
      gLookupsInFlight.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    gLookupsInFlight.fetch_sub(1);
    return false;
  }
  return true;
}

bool Done(Lookup& lookup) {
  std::lock_guard lock(lookup.mutex);
  return lookup.done;
}

auto RunnerLogger() { return Logging::LoggerFactory::Create("Zephyr.Sdk.Foundation.HttpRequestRunner"); }
}  // namespace

// Needs DnsTimeoutSeconds to be set, which the caller checks. The request is taken by reference
// and has to stay alive until the task ends; the caller holds it through a shared_ptr.
engine::Task<std::vector<std::string>> HttpRequestRunner::ResolveAsync(const HttpRequestData& request,
                                                                       engine::CancelToken token) const {
  auto logger = RunnerLogger();
  const std::string host = request.Host;
  const double timeout = *request.DnsTimeoutSeconds;
  logger->LogTrace(Format("DNS resolution for {0} started. Timeout: {1}", host, timeout));
  auto lookup = std::make_shared<Lookup>();
  if (!StartLookup(transport_, host, lookup))
    throw HttpRequestExecutionException(HttpRequestFailureCause::ConnectionError, "Too many DNS lookups in flight.");
  const double deadline = RealNow() + timeout;
  // The resolver call cannot be interrupted, so the coroutine polls for its result or the deadline
  // and leaves the thread behind if it is late.
  auto wait = engine::WaitUntil([&] { return Done(*lookup) || RealNow() >= deadline; }, token);
  co_await wait;
  std::vector<std::string> addresses;
  {
    std::lock_guard lock(lookup->mutex);
    // Asks for the result, not the clock: a lookup that finishes just as the deadline passes still
    // counts.
    if (!lookup->done)
      throw HttpRequestExecutionException(HttpRequestFailureCause::Timeout, "DNS resolution timed out.");
    addresses = lookup->addresses;
  }
  if (addresses.empty())
    throw HttpRequestExecutionException(HttpRequestFailureCause::ConnectionError, "Failed to resolve DNS.");
  logger->LogTrace("DNS resolution for " + host + " finished.");
  co_return addresses;
}

// Failures of the send are stored in the result rather than thrown, so the retry loop can judge
// them. `attempt` counts from 0, while the log and Attempts count from 1.
engine::Task<HttpRunResult> HttpRequestRunner::AttemptAsync(std::shared_ptr<const HttpRequestData> request,
                                                            std::vector<std::string> addresses, int attempt,
                                                            engine::CancelToken token) const {
  auto logger = RunnerLogger();
  logger->LogTrace(Format("HTTP request to {0}{1}. Attempt {2} of {3}", request->Host, request->Path, attempt + 1,
                          request->Retries + 1));
  HttpRunResult out;
  out.Attempts = attempt + 1;
  try {
    const auto started = Clock::now();
    // The worker gets its own copies and a share in the request and transport, so it does not
    // depend on this coroutine's frame.
    auto sending = engine::RunOnWorker([transport = transport_, request, addresses = std::move(addresses), token] {
      return transport->Send(*request, addresses, token);
    });
    HttpResponse<> response = co_await sending;
    // Recorded for a response of whatever status, but not for an attempt that failed. The time
    // starts before the work is handed over, so waiting for a worker is included. The size must be
    // read before the response is moved out below.
    if (request->MetricsOptions.SendMetrics) {
      auto& metrics = Metrics::IMetricRecorderFactory::Default();
      metrics.CreateGauge("http_request_size", "bytes", {})
          ->Record(static_cast<double>(request->Body ? request->Body->size() : 0));
      metrics.CreateGauge("http_response_size", "bytes", {})->Record(static_cast<double>(response.Content.size()));
      metrics.CreateGauge("http_response_time", "ms", {})
          ->Record(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    logger->LogTrace(Format("HTTP response from {0}{1}: {2}", request->Host, request->Path, response.StatusCode));
    out.Response = std::move(response);
  } catch (const engine::OperationCancelledError&) {
    out.Error = std::current_exception();
  } catch (...) {
    logger->LogTrace("HTTP request to " + request->Host + request->Path + " failed. " +
                     ExceptionTypeName(std::current_exception()));
    out.Error = std::current_exception();
  }
  co_return out;
}

engine::Task<HttpRunResult> HttpRequestRunner::RunWithRetriesAsync(std::shared_ptr<const HttpRequestData> request,
                                                                   engine::CancelToken token) const {
  HttpRunResult result;
  // Comes before the lookup, so a refused request does not even cause a DNS query.
  if (auto refusal = transport_->Refusal(*request)) {
    result.Error = std::make_exception_ptr(HttpRequestExecutionException(HttpRequestFailureCause::Other, *refusal));
    co_return result;
  }
  // Quitting ends a transfer in flight instead of holding the worker for its whole time-out.
  if (engine::World* w = engine::World::Current()) token = engine::CancelToken::Linked(token, w->AppExitToken());

  // Looked up once and reused by each attempt. The list stays empty when no DNS time-out is set,
  // and curl then resolves the name itself.
  std::vector<std::string> addresses;
  if (request->DnsTimeoutSeconds) {
    try {
      auto resolving = ResolveAsync(*request, token);
      addresses = co_await resolving;
    } catch (...) {
      result.Error = std::current_exception();
      co_return result;
    }
  }

  // Retries counts the attempts after the first: a value of 2 allows n = 0, 1 and 2, with Delay(1)
  // and Delay(2) in between.
  for (int n = 0; n <= request->Retries; ++n) {
    if (n > 0) {
      try {
        auto wait = engine::Delay(retry_.Delay(n), engine::TimeKind::Real, token);
        co_await wait;
      } catch (...) {
        // The result still holds the previous attempt, so its response and attempt count are
        // returned together with this error.
        result.Error = std::current_exception();
        co_return result;
      }
    }
    auto attempt = AttemptAsync(request, addresses, n, token);
    result = co_await attempt;
    // Also asked after the last attempt, where the answer changes nothing.
    if (!retry_.ShouldRetry(result)) break;
  }
  co_return result;
}

namespace {
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // An empty search text matches at every position, so the loop would not end.
  if (what.empty()) return;
  // The search goes on behind the inserted text; otherwise a replacement that contains `what`
  // would be matched again and again.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}
}  // namespace

// Makes server text fit for one log line of at most maxLength bytes. The order is fixed: bound the
// input to 64 KiB, mask, blank out control characters, shorten.
std::string CleanServerText(std::string_view text, const std::vector<std::string>& secrets, std::size_t maxLength) {
  std::string out(text.substr(0, std::min(text.size(), std::size_t{64} << 10)));
  // Masks first: a secret keeps its shape only in the text as it came.
  for (const std::string& secret : secrets) {
    // Masking texts of one to three characters would tear holes into ordinary words and numbers.
    if (secret.size() < 4) continue;
    ReplaceAll(out, secret, "***");
    // A server may echo a value inside JSON, where it looks different: ab"cd appears as ab\"cd.
    // The dump gives that form, with invalid UTF-8 replaced instead of thrown on, and the next
    // line takes off the surrounding quotes.
    std::string escaped = nlohmann::ordered_json(secret).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    escaped = escaped.substr(1, escaped.size() - 2);
    if (escaped != secret) ReplaceAll(out, escaped, "***");
  }
  // Line breaks become spaces, so a message cannot spread over several log lines. Bytes from 0x80
  // up are left alone, which keeps UTF-8 text whole.
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  if (out.size() > maxLength) {
    // The dots count towards the limit: 10 gives 7 bytes and "...", while 2 gives just "..". If
    // the cut falls on the second byte of a character at bytes 6 and 7, it moves back to 6 and the
    // whole character is dropped.
    std::size_t cut = maxLength >= 3 ? maxLength - 3 : 0;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // inside a UTF-8 sequence
    out.resize(cut);
    out += std::string("...").substr(0, std::min<std::size_t>(3, maxLength));
  }
  return out;
}

// Treats each scalar value of the sent JSON as a secret, since servers tend to quote the input
// they reject. An empty message gives an empty result without the status. The suffix is added
// after shortening, so it is never cut off.
std::string ServerMessageForLog(int statusCode, std::string_view message, std::vector<std::string> secrets,
                                const nlohmann::ordered_json& sent) {
  if (message.empty()) return {};
  for (auto& value : JsonScalarTexts(sent)) secrets.push_back(std::move(value));
  return CleanServerText(message, secrets) + " (status " + std::to_string(statusCode) + ")";
}

// Collects values but not object keys: strings without quotes, numbers and booleans as JSON writes
// them, nulls not at all. A stack of pointers replaces recursion, so deep nesting does not use up
// the call stack. Children are taken from the back, so [1,2] gives "2" before "1".
std::vector<std::string> JsonScalarTexts(const nlohmann::ordered_json& json) {
  std::vector<std::string> out;
  std::vector<const nlohmann::ordered_json*> pending{&json};
  while (!pending.empty()) {
    const nlohmann::ordered_json* j = pending.back();
    pending.pop_back();
    if (j->is_structured()) {
      for (const auto& child : *j) pending.push_back(&child);
    } else if (j->is_string()) {
      out.push_back(j->get<std::string>());
    } else if (!j->is_null()) {
      out.push_back(j->dump());
    }
  }
  return out;
}

namespace detail {

// `error` must not be null, because rethrowing a null exception pointer is undefined. The original
// exception is passed on as the inner one, so details lost in the mapping can still be reached
// there.
HttpRequestExecutionException ToExecutionException(const std::exception_ptr& error,
                                                   const std::optional<HttpResponse<>>& response, int attempts) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpRequestExecutionException& e) {
    // An exception already of this type keeps its cause and message. If it carries no attempt
    // count and one is known, it is rebuilt with that count, and `response` is used only if it has
    // none of its own.
    if (e.Attempts() != 0 || attempts == 0) return e;
    return HttpRequestExecutionException(e.Cause(), e.what(), e.Response() ? e.Response() : response, attempts,
                                         e.Inner());
  } catch (const HttpTransportException& e) {
    return HttpRequestExecutionException(HttpRequestFailureCause::ConnectionError,
                                         e.StatusName().empty() ? std::string(e.what()) : e.StatusName(), response,
                                         attempts, error);
  } catch (const HttpAttemptTimeoutException&) {
    return HttpRequestExecutionException(HttpRequestFailureCause::Timeout, "Client side timeout.", response, attempts,
                                         error);
  } catch (const engine::OperationCancelledError&) {
    // A cancel has the same cause and message as a time-out; only the inner exception tells them
    // apart.
    return HttpRequestExecutionException(HttpRequestFailureCause::Timeout, "Client side timeout.", response, attempts,
                                         error);
  } catch (const HttpResponseTooLargeException& e) {
    return HttpRequestExecutionException(HttpRequestFailureCause::UnsupportedResponsePayload, e.what(), response,
                                         attempts, error);
  } catch (const nlohmann::json::exception& e) {
    return HttpRequestExecutionException(HttpRequestFailureCause::UnsupportedResponsePayload,
                                         std::string("Payload deserialization error: ") + e.what() + ".", response,
                                         attempts, error);
  } catch (...) {
    return HttpRequestExecutionException(HttpRequestFailureCause::Other, "Unexpected error.", response, attempts,
                                         error);
  }
}

// Does not check the status itself; the caller has found it to be outside 2xx. A 404 ends the
// message with "404 (NotFound)".
HttpRequestExecutionException NonSuccess(const HttpResponse<>& response, int attempts) {
  return HttpRequestExecutionException(
      HttpRequestFailureCause::NonSuccessStatusCode,
      Format("Response finished with status code other than 2xx. Status code: {0} ({1})", response.StatusCode,
             HttpStatusName(response.StatusCode)),
      response, attempts);
}

// Looks for the word anywhere and in any case, so "application/problem+json" and
// "Application/JSON; charset=utf-8" both pass.
bool IsJsonContentType(std::string_view contentType) {
  std::string lower(contentType);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("json") != std::string::npos;
}

namespace {
// Encodes as HTML forms do, byte by byte: "a b&c" becomes "a+b%26c", and a two-byte UTF-8
// character becomes two escapes. Reading the bytes as unsigned keeps both indexes into the digit
// table within 0 to 15.
std::string FormEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

// A part that the URL lacks and a failed call both give an empty string. The text belongs to curl
// and is copied before it is freed.
std::string Part(CURLU* u, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, 0) != CURLUE_OK || value == nullptr) return {};
  std::string s = value;
  curl_free(value);
  return s;
}
}  // namespace

// Completes a request before it is sent. The query goes in before parsing, so the finished URL is
// the one checked. The result is const and shared, which lets workers and retries read it without
// a lock.
std::shared_ptr<const HttpRequestData> FinishRequest(HttpRequestData data,
                                                     const std::map<std::string, std::vector<std::string>>& query) {
  GlobalInit();
  if (!query.empty()) {
    std::string q;
    for (auto& [name, values] : query)
      for (auto& v : values) {
        if (!q.empty()) q += '&';
        // A name with several values is repeated: id with 1 and 2 gives "id=1&id=2". Names come in
        // the sorted order of the map.
        q += FormEncode(name) + "=" + FormEncode(v);
      }
    data.Url += (data.Url.find('?') == std::string::npos ? "?" : "&") + q;
  }
  std::unique_ptr<CURLU, void (*)(CURLU*)> u(curl_url(), curl_url_cleanup);
  // No flags are passed, so curl does not guess a missing scheme and such a URL is rejected.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, data.Url.c_str(), 0) != CURLUE_OK)
    throw ArgumentException("Invalid URI: The format of the URI could not be determined.");
  data.Scheme = Part(u.get(), CURLUPART_SCHEME);
  for (char& c : data.Scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  data.Host = Part(u.get(), CURLUPART_HOST);
  // The path has no query in it, so the attempt logs, which print host and path, do not show query
  // values.
  data.Path = Part(u.get(), CURLUPART_PATH);
  std::string port = Part(u.get(), CURLUPART_PORT);
  // Only a port written in the URL is returned by curl, so the default is chosen here: 80 for
  // http, otherwise 443.
  data.Port = !port.empty() ? std::atoi(port.c_str()) : (data.Scheme == "http" ? 80 : 443);
  // Without a name of their own, requests to the same host share one client and its connections.
  if (data.HttpClientName.empty()) data.HttpClientName = data.Host;
  return std::make_shared<const HttpRequestData>(std::move(data));
}

}  // namespace detail
}  // namespace Zephyr::Sdk::Foundation
