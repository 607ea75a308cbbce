#pragma once
// A stream filter for the headless run's report.
#include <ostream>
#include <streambuf>
#include <string>
#include <unordered_map>

namespace brio::app {

// The run's report, line by line: a kind of line (its text without the
// frame stamp and with every digit dropped) is printed at most kRepeats
// times, then once more as a notice, then no more, so that a day of game time
// does not print the same few events without end. The summary bypasses it.
class RepeatLimit : public std::streambuf {
 public:
  static constexpr int kRepeats = 100;
  explicit RepeatLimit(std::ostream& out, int repeats = kRepeats) : out_(out), repeats_(repeats) {}
  ~RepeatLimit() override { Flush(); }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    line_.push_back(static_cast<char>(c));
    if (c == '\n') Flush();
    return c;
  }
  int sync() override {
    out_.flush();
    return 0;
  }

 private:
  void Flush() {
    if (line_.empty()) return;
    std::string kind;
    const std::size_t head = line_.rfind(" s): ", 64);
    const std::size_t from = line_.rfind("frame ", 0) == 0 && head != std::string::npos ? head + 5 : 0;
    for (std::size_t i = from; i < line_.size(); ++i)
      if (line_[i] < '0' || line_[i] > '9') kind.push_back(line_[i]);
    const int n = ++seen_[kind];
    if (n <= repeats_) out_ << line_;
    else if (n == repeats_ + 1)
      out_ << "(printed " << repeats_ << " times; no more lines like: " << line_.substr(from);
    line_.clear();
  }
  std::ostream& out_;
  int repeats_;
  std::string line_;
  std::unordered_map<std::string, int> seen_;
};

}  // namespace brio::app
