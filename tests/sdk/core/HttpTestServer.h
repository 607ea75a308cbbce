/*
 * Serves scripted replies to POST requests from a thread of its own. The constructor binds a free
 * port, starts the thread and waits until the server runs, so a test can use Url() at once.
 * Handle() runs on the server's threads while the test calls Script() and Requests(), so one mutex
 * guards the script, the record and the stop flag. Stop() ends waiting replies before it joins the
 * thread.
 */
#pragma once
// A loopback HTTP server for the request runner's tests: each request takes the
// next scripted reply (the last one repeats), and every request is recorded.

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brio::testing {

struct Reply {
  Reply(int status_ = 200, std::string body_ = R"({"ok":true})", std::string contentType_ = "application/json",
        double delaySeconds_ = 0, std::string encoding_ = "", std::string location_ = "")
      : status(status_),
        body(std::move(body_)),
        contentType(std::move(contentType_)),
        delaySeconds(delaySeconds_),
        encoding(std::move(encoding_)),
        location(std::move(location_)) {}
  int status;
  std::string body;
  std::string contentType;
  double delaySeconds;  // before answering
  std::string encoding;  // "", "gzip", "deflate" or "broken-gzip"
  std::string location;  // a Location header
};

struct RecordedRequest {
  std::string path;
  std::string body;
  std::multimap<std::string, std::string> headers;
  std::multimap<std::string, std::string> query;
  // Taken when the handler starts, before the scripted delay, so differences between entries show
  // the client's own pauses as well.
  std::chrono::steady_clock::time_point at;
};

inline std::string Compress(const std::string& text, bool gzip) {
  z_stream z{};
  // 15 window bits give a zlib wrapper, which is what the HTTP coding "deflate" means; adding 16
  // selects a gzip wrapper.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so a single deflate call with Z_FINISH can complete; the unused end
  // is cut off afterwards.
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

class HttpTestServer {
 public:
  HttpTestServer() {
    server_.set_keep_alive_max_count(1);  // stop() would wait for idle kept-alive connections
    server_.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HttpTestServer() { Stop(); }

  // May be called by a test and again by the destructor, since a joined thread is skipped. The
  // flag is set under the mutex before notifying, so a handler about to wait cannot miss it.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/api/v2/config") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Replaces what is left of the old script but keeps the recorded requests.
  void Script(std::vector<Reply> replies) {
    std::lock_guard lock(mutex_);
    script_.assign(replies.begin(), replies.end());
  }
  std::vector<RecordedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Handle(const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    {
      // A unique_lock, because wait_for must release it: other requests are handled while one
      // reply is delayed.
      std::unique_lock lock(mutex_);
      RecordedRequest r;
      r.path = req.path;
      r.body = req.body;
      for (auto& h : req.headers) r.headers.insert(h);
      for (auto& p : req.params) r.query.insert(p);
      r.at = std::chrono::steady_clock::now();
      requests_.push_back(std::move(r));
      // With replies X and Y, the first request gets X and later ones get Y. An empty script gives
      // the default Reply, status 200.
      if (!script_.empty()) {
        reply = script_.front();
        if (script_.size() > 1) script_.pop_front();
      }
      if (reply.delaySeconds > 0)  // woken early when the server stops
        wake_.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds), [this] { return stopping_; });
    }
    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    std::string body = reply.body;
    if (reply.encoding == "gzip" || reply.encoding == "deflate") {
      body = Compress(body, reply.encoding == "gzip");
      res.set_header("Content-Encoding", reply.encoding);
    } else if (reply.encoding == "broken-gzip") {
      // The header promises gzip but the body is not a gzip stream, so decoding it must fail in
      // the client.
      body = "\x1f\x8b not really gzip";
      res.set_header("Content-Encoding", "gzip");
    }
    res.set_content(body, reply.contentType.c_str());
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // Mutable so that the const Requests() can lock it.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::deque<Reply> script_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace brio::testing
