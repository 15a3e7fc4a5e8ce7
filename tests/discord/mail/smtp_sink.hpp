#pragma once
/// A tiny SMTP server on 127.0.0.1 for the mail tests: it accepts every message (or refuses
/// recipients, or stays silent), records the envelope and the data, and stops with the test.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qel::test {

/// One delivered message: the envelope and the data with the dot-stuffing undone.
struct SinkMessage {
  std::string mail_from;  ///< the MAIL FROM argument, "<a@b>"
  std::vector<std::string> recipients;
  std::string data;  ///< header and body lines, each ended by CRLF
};

class SmtpSink {
 public:
  enum class Mode { accept, refuse_recipients, silent };

  explicit SmtpSink(Mode mode = Mode::accept) : mode_(mode) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the SMTP sink cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~SmtpSink() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  [[nodiscard]] int port() const noexcept { return port_; }

  /// The messages delivered so far.
  [[nodiscard]] std::vector<SinkMessage> messages() const {
    const std::lock_guard lock(mutex_);
    return messages_;
  }
  /// Every command line received so far, in order.
  [[nodiscard]] std::vector<std::string> commands() const {
    const std::lock_guard lock(mutex_);
    return commands_;
  }

 private:
  // Waits up to 50 ms for the descriptor to be readable, so that a stop is seen soon.
  static bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 50) > 0;
  }

  static void send_line(int fd, const std::string& line) {
    const std::string text = line + "\r\n";
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  }

  void serve() {
    while (!stop_) {
      if (!readable(listener_)) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      talk(client);
      ::close(client);
    }
  }

  void talk(int client) {
    if (mode_ != Mode::silent) send_line(client, "220 sink.test ESMTP");
    std::string buffer;
    SinkMessage message;
    bool in_data = false;
    while (!stop_) {
      if (!readable(client)) continue;
      char chunk[4096];
      const ssize_t got = ::recv(client, chunk, sizeof(chunk), 0);
      if (got <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(got));
      for (std::size_t end; (end = buffer.find("\r\n")) != std::string::npos;) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        if (in_data) {
          if (line == ".") {
            in_data = false;
            const std::lock_guard lock(mutex_);
            messages_.push_back(message);
            send_line(client, "250 queued");
            continue;
          }
          if (line.starts_with("..")) line.erase(0, 1);
          message.data += line + "\r\n";
          continue;
        }
        if (mode_ == Mode::silent) continue;
        {
          const std::lock_guard lock(mutex_);
          commands_.push_back(line);
        }
        if (line.starts_with("EHLO") || line.starts_with("HELO")) {
          send_line(client, "250 sink.test");
        } else if (line.starts_with("MAIL FROM:")) {
          message = SinkMessage{line.substr(10), {}, {}};
          send_line(client, "250 sender ok");
        } else if (line.starts_with("RCPT TO:")) {
          if (mode_ == Mode::refuse_recipients) {
            send_line(client, "550 no such user here");
          } else {
            message.recipients.push_back(line.substr(8));
            send_line(client, "250 recipient ok");
          }
        } else if (line == "DATA") {
          in_data = true;
          send_line(client, "354 end with <CRLF>.<CRLF>");
        } else if (line == "QUIT") {
          send_line(client, "221 bye");
          return;
        } else {
          send_line(client, "502 not implemented");
        }
      }
    }
  }

  Mode mode_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<SinkMessage> messages_;
  std::vector<std::string> commands_;
};

}  // namespace qel::test
