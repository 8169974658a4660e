// The peers of the force-IP command on the loopback interface, which Aravis'
// fake camera does not answer: a responder that sees the commands through a
// packet socket and acknowledges them (so a camera "takes" the address), and
// a tshark capture that decodes them.
#pragma once

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace forceip {

// One force-IP command as the responder decoded it.
struct Command {
  std::string mac, ip, mask, gateway;
};

class Responder {
 public:
  // Fails (ok() false) without the right to open a packet socket.
  Responder() {
    fd_ = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
    if (fd_ < 0) return;
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_IP);
    at.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
    reply_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || reply_ < 0) return;
    thread_ = std::thread([this] { serve(); });
  }
  ~Responder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    if (reply_ >= 0) ::close(reply_);
  }
  bool ok() const { return thread_.joinable(); }
  // Whether commands are acknowledged; they are recorded either way.
  void setAnswering(bool on) { answering_ = on; }
  std::vector<Command> commands() {
    std::lock_guard g(lock_);
    return commands_;
  }

 private:
  static std::string dotted(const uint8_t* p) {
    return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." + std::to_string(p[3]);
  }

  void serve() {
    uint8_t packet[1600];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      sockaddr_ll from{};
      socklen_t fromSize = sizeof from;
      const ssize_t n = recvfrom(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
      // The loopback shows each packet leaving and arriving: take one.
      if (n < 20 || from.sll_pkttype == PACKET_OUTGOING) continue;
      const auto* ip = reinterpret_cast<const iphdr*>(packet);
      const size_t ipSize = ip->ihl * 4u;
      if (ip->protocol != IPPROTO_UDP || n < static_cast<ssize_t>(ipSize + 8 + 64)) continue;
      const auto* udp = reinterpret_cast<const udphdr*>(packet + ipSize);
      const uint8_t* g = packet + ipSize + 8;
      if (ntohs(udp->dest) != 3956 || g[0] != 0x42 || g[2] != 0 || g[3] != 0x04) continue;
      char mac[18];
      std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", g[10], g[11], g[12], g[13], g[14], g[15]);
      {
        std::lock_guard lk(lock_);
        commands_.push_back({mac, dotted(g + 28), dotted(g + 44), dotted(g + 60)});
      }
      if (!answering_) continue;
      const uint8_t ack[8] = {0, 0, 0, 0x05, 0, 0, g[6], g[7]};
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = ip->saddr;
      to.sin_port = udp->source;
      sendto(reply_, ack, sizeof ack, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  }

  int fd_ = -1, reply_ = -1;
  std::atomic<bool> stop_{false}, answering_{true};
  std::thread thread_;
  std::mutex lock_;
  std::vector<Command> commands_;
};

// tshark capturing the first force-IP command on the loopback.
class Capture {
 public:
  Capture() {
    if (system("command -v tshark >/dev/null 2>&1") != 0) return;
    // The system's temporary folder: the capture helper does not write everywhere.
    dir_ = (std::filesystem::temp_directory_path() / "netassign-forceip-XXXXXX").string();
    if (!mkdtemp(dir_.data())) return;
    const std::string log = dir_ + "/capture.log";
    pid_ = fork();
    if (pid_ == 0) {
      if (!freopen(log.c_str(), "w", stderr)) _exit(127);
      execlp("tshark", "tshark", "-q", "-i", "lo", "-f", "udp dst port 3956 and udp[8:4] = 0x42110004", "-c", "1", "-a",
             "duration:20", "-w", pcap().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 1000 && pid_ > 0; ++i) {
      std::ifstream in(log);
      const std::string all((std::istreambuf_iterator<char>(in)), {});
      if (all.find("Capturing on") != std::string::npos) {
        capturing_ = true;
        // tshark says so a little before its filter is in place.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Capture() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool capturing() const { return capturing_; }

  // "MAC,address,mask,gateway" of the captured command, as tshark's GVCP
  // dissector reads it; empty when nothing was captured.
  std::string decoded() {
    if (pid_ > 0) {
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    const std::string cmd = "tshark -r '" + pcap() +
                            "' -d udp.port==3956,gvcp -T fields -E separator=, -e gvcp.cmd.forceip.macaddress"
                            " -e gvcp.cmd.forceip.ip -e gvcp.cmd.forceip.subnetmask"
                            " -e gvcp.cmd.forceip.defaultgateway 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    char line[256] = {};
    std::string out = fgets(line, sizeof line, p) ? line : "";
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

 private:
  std::string pcap() const { return dir_ + "/forceip.pcap"; }

  std::string dir_;
  pid_t pid_ = -1;
  bool capturing_ = false;
};

}  // namespace forceip
