#pragma once
// A loopback HTTP server for tests that talk to a peer: each request takes the
// next scripted reply (the last one repeats) and is recorded with its arrival
// time. Delays, trickled and endless bodies end early when the server stops. It
// listens on 127.0.0.1 and, where the machine has it, on ::1 at the same port,
// so "localhost" reaches it whichever family the name gives first. Link the
// test with cpp-httplib and zlib.

#include <httplib.h>
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace brio::testing {

struct Reply {
  int status = 200;
  std::string body = R"({"ok":true})";
  std::string contentType = "application/json";
  double delaySeconds = 0;    // before the headers
  std::string encoding = {};  // "", "gzip", "deflate" or "broken-gzip"
  double trickleSeconds = 0;  // headers at once, then the body a byte at a time over this long
  std::string location = {};  // a Location header
  bool endless = false;       // headers at once, then body bytes until the client stops reading
};

struct RecordedRequest {
  std::string path;
  std::string body;
  std::multimap<std::string, std::string> headers;
  std::multimap<std::string, std::string> query;
  std::chrono::steady_clock::time_point at;

  nlohmann::ordered_json Json() const { return nlohmann::ordered_json::parse(body, nullptr, false); }
  std::string Header(const std::string& name) const {
    for (auto& [k, v] : headers)
      if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
  }
};

inline std::string Compress(const std::string& text, bool gzip) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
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

// A gzip body of `decodedBytes` zero bytes (a multiple of 1 MiB) that costs
// about a thousandth of that: one compressed MiB, flushed so that it stands
// alone, repeated.
inline std::string GzipOfZeros(std::size_t decodedBytes) {
  const std::size_t chunk = std::size_t{1} << 20;
  const std::string zeros(chunk, '\0');
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string block(deflateBound(&z, chunk) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  z.avail_in = static_cast<uInt>(chunk);
  z.next_out = reinterpret_cast<Bytef*>(block.data());
  z.avail_out = static_cast<uInt>(block.size());
  deflate(&z, Z_FULL_FLUSH);  // byte-aligned, with no reference to earlier data
  block.resize(block.size() - z.avail_out);
  deflateEnd(&z);
  const uLong chunkCrc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(chunk));
  std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t done = 0; done < decodedBytes; done += chunk) {
    out += block;
    crc = crc32_combine(crc, chunkCrc, static_cast<z_off_t>(chunk));
  }
  out += std::string("\x03\0", 2);  // the final, empty block
  for (uLong v : {crc, static_cast<uLong>(decodedBytes & 0xFFFFFFFFu)})
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

class LoopbackHttpServer {
 public:
  enum class Families { Both, IPv4Only };

  // Answers POST requests to paths matching `pattern`.
  explicit LoopbackHttpServer(const std::string& pattern = R"(/.*)", Families families = Families::Both) {
    for (httplib::Server* s : {&server_, &server6_}) {
      s->set_keep_alive_max_count(1);  // stop() would wait for idle kept-alive connections
      s->Post(pattern, [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    threads_.emplace_back([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (families == Families::Both && server6_.bind_to_port("::1", port_)) {
      threads_.emplace_back([this] { server6_.listen_after_bind(); });
      while (!server6_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      listensOnIPv6_ = true;
    }
  }
  ~LoopbackHttpServer() { Stop(); }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    server_.stop();
    server6_.stop();
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

  int Port() const { return port_; }
  bool ListensOnIPv6() const { return listensOnIPv6_; }
  std::string Host() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& path = "/api/v2/config") const { return Host() + path; }
  void Script(std::vector<Reply> replies) {
    std::lock_guard lock(mutex_);
    script_.assign(replies.begin(), replies.end());
  }
  std::vector<RecordedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // True when the server stopped meanwhile.
  bool Sleep(double seconds) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      RecordedRequest r;
      r.path = req.path;
      r.body = req.body;
      for (auto& h : req.headers) r.headers.insert(h);
      for (auto& p : req.params) r.query.insert(p);
      r.at = std::chrono::steady_clock::now();
      requests_.push_back(std::move(r));
      if (!script_.empty()) {
        reply = script_.front();
        if (script_.size() > 1) script_.pop_front();
      }
    }
    if (reply.delaySeconds > 0 && Sleep(reply.delaySeconds)) return;
    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    if (reply.endless) {
      res.set_chunked_content_provider(reply.contentType, [this](std::size_t, httplib::DataSink& sink) {
        static const std::string piece(64 << 10, ' ');
        {
          std::lock_guard lock(mutex_);
          if (stopping_) return false;
        }
        return sink.write(piece.data(), piece.size());
      });
      return;
    }
    if (reply.trickleSeconds > 0) {
      const double step = reply.trickleSeconds / static_cast<double>(std::max<std::size_t>(reply.body.size(), 1));
      res.set_chunked_content_provider(reply.contentType,
                                       [this, body = reply.body, step](std::size_t offset, httplib::DataSink& sink) {
                                         if (offset >= body.size()) {
                                           sink.done();
                                           return true;
                                         }
                                         if (Sleep(step)) return false;
                                         return sink.write(body.data() + offset, 1);
                                       });
      return;
    }
    std::string body = reply.body;
    if (reply.encoding == "gzip" || reply.encoding == "deflate") {
      body = Compress(body, reply.encoding == "gzip");
      res.set_header("Content-Encoding", reply.encoding);
    } else if (reply.encoding == "gzip-as-is") {  // the body is gzip already
      res.set_header("Content-Encoding", "gzip");
    } else if (reply.encoding == "broken-gzip") {
      body = "\x1f\x8b not really gzip";
      res.set_header("Content-Encoding", "gzip");
    }
    res.set_content(body, reply.contentType.c_str());
  }

  httplib::Server server_;
  httplib::Server server6_;
  int port_ = 0;
  bool listensOnIPv6_ = false;
  std::vector<std::thread> threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::deque<Reply> script_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace brio::testing
