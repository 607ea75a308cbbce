/*
 * Runs an HTTP server on a thread of its own and answers POSTs from a script set by the test. A
 * handler first records the request and takes its behaviour under the mutex, then waits without
 * holding it, and finally sends the body whole or in single bytes. The script, the recorded
 * requests and the stop flag are shared between the test's thread and the handlers, all under that
 * one mutex. Stopping raises the flag and wakes sleeping handlers before it joins the thread, so a
 * long scripted delay does not hold up the end of a test.
 */
#pragma once
// A loopback live-ops server for the experiment client's tests: each request to
// "/api/v2/config" takes the next scripted behaviour (the last one repeats) and
// is recorded with its arrival time. Sleeps and trickles end when it stops.

#include <httplib.h>
#include <zlib.h>

#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace brio::testing {

// `trickleSeconds` wins over `gzip`: a trickled body goes out uncompressed and without the
// encoding header. The delay applies to both ways of sending.
struct Behaviour {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  double delaySeconds = 0;   // before the headers
  bool gzip = false;
  double trickleSeconds = 0;  // headers at once, then the body a byte at a time over this long
};

struct LiveOpsRequest {
  std::string path;
  std::string body;
  std::multimap<std::string, std::string> headers;
  std::chrono::steady_clock::time_point at;
  // A body that is not JSON gives a discarded value instead of an exception.
  nlohmann::ordered_json Json() const { return nlohmann::ordered_json::parse(body, nullptr, false); }
  // Header names are compared without regard to case. A missing header and an empty one both give
  // an empty string.
  std::string Header(const std::string& name) const {
    for (auto& [k, v] : headers)
      if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
  }
};

inline std::string Gzip(const std::string& text) {
  z_stream z{};
  // 31 is the largest window, 15 bits, plus 16, which makes zlib write a gzip header and trailer
  // instead of its own.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // The output is sized for the worst case, so one deflate call with Z_FINISH can complete it. It
  // is cut to the real length afterwards.
  std::string out(deflateBound(&z, text.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

class LiveOpsTestServer {
 public:
  LiveOpsTestServer() {
    // One request per connection, so a client's next request has to open a new one.
    server_.set_keep_alive_max_count(1);
    server_.Post("/api/v2/config", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    // Binding comes before the thread starts, so the port picked by the system is known to Host()
    // as soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LiveOpsTestServer() { Stop(); }

  // The flag must be set before the wake-up, or a sleeping handler would check it, find it false
  // and go on waiting. A second call, such as the destructor's after an explicit one, finds no
  // thread left to join.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string Host() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Script(std::vector<Behaviour> script) {
    std::lock_guard lock(mutex_);
    script_.assign(script.begin(), script.end());
  }
  std::vector<LiveOpsRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // True when stopped meanwhile.
  bool Sleep(double seconds) {
    // The wait gives up the lock, so other requests can be recorded meanwhile. It returns false
    // when the full time passed.
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    Behaviour b;
    {
      // This scope has to end before Sleep, which locks the same non-recursive mutex.
      std::lock_guard lock(mutex_);
      LiveOpsRequest r;
      r.path = req.path;
      r.body = req.body;
      for (auto& h : req.headers) r.headers.insert(h);
      r.at = std::chrono::steady_clock::now();
      requests_.push_back(std::move(r));
      if (!script_.empty()) {
        b = script_.front();
        // The last entry is never popped: a script of 503, 200 answers 503, 200, 200 and so on.
        // With no script at all the defaults of Behaviour apply, a 200 with an empty body.
        if (script_.size() > 1) script_.pop_front();
      }
    }
    if (b.delaySeconds > 0 && Sleep(b.delaySeconds)) return;
    res.status = b.status;
    if (b.trickleSeconds > 0) {
      // A body of 100 bytes over 5 seconds gives a step of 0.05 seconds. The lower bound of 1
      // keeps an empty body from dividing by zero.
      const double step = b.trickleSeconds / static_cast<double>(std::max<std::size_t>(b.body.size(), 1));
      // The provider runs after Handle has returned, so it holds its own copy of the body.
      // Returning false breaks off the response.
      res.set_chunked_content_provider(b.contentType, [this, body = b.body, step](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        if (Sleep(step)) return false;
        return sink.write(body.data() + offset, 1);
      });
      return;
    }
    std::string body = b.body;
    if (b.gzip) {
      body = Gzip(body);
      res.set_header("Content-Encoding", "gzip");
    }
    res.set_content(body, b.contentType.c_str());
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // Guards `stopping_`, `script_` and `requests_`. It is mutable so that the const Requests() can
  // lock it.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::deque<Behaviour> script_;
  std::vector<LiveOpsRequest> requests_;
};

}  // namespace brio::testing
