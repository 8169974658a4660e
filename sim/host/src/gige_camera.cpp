// Aravis' fake GigE Vision camera for the simulation file's "[gige]" section
// (interface, serial, namespace). One process of the machine serves it: the
// first to take the camera's lock file (in a namespace: the namespace's
// lock); the others find it on the network like any camera. A process in a network namespace of its own (a test with a
// loopback and a fake camera of its own) does not start it.
//
// In its namespace the camera has a thread of its own, which entered the
// namespace: the fake camera's sockets, the packet socket that sees the
// force-IP commands (Aravis' camera does not answer them) and the address
// changes are all made there.
#include "sim/host/gige_camera.h"

// The layer first: glib defines TRUE and FALSE as macros.
#include "win32/base.h"

#include <arpa/inet.h>
#include <arv.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace sim::host {

namespace {

constexpr uint16_t kGvcpPort = 3956;
constexpr uint16_t kForceIpCommand = 0x0004, kForceIpAck = 0x0005;
constexpr size_t kForceIpSize = 8 + 56;             // header and payload
constexpr uint32_t kMacHigh = 0x0008, kMacLow = 0x000C, kSubnetMask = 0x0034;  // bootstrap registers

bool OnMachineNetwork() {
  struct stat self {}, machine {};
  if (stat("/proc/self/ns/net", &self) != 0 || stat("/proc/1/ns/net", &machine) != 0) return true;
  return self.st_ino == machine.st_ino && self.st_dev == machine.st_dev;
}

// A file descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { const int fd = fd_; fd_ = -1; return fd; }

 private:
  int fd_;
};

ifreq Request(const std::string& interface) {
  ifreq r{};
  std::strncpy(r.ifr_name, interface.c_str(), IFNAMSIZ - 1);
  return r;
}

bool InterfaceMac(int fd, const std::string& interface, uint8_t mac[6]) {
  ifreq r = Request(interface);
  if (ioctl(fd, SIOCGIFHWADDR, &r) != 0) return false;
  std::memcpy(mac, r.ifr_hwaddr.sa_data, 6);
  return true;
}

// The interface's IPv4 subnet mask (host order), 0 when it has none.
uint32_t InterfaceMask(int fd, const std::string& interface) {
  ifreq r = Request(interface);
  if (ioctl(fd, SIOCGIFNETMASK, &r) != 0) return 0;
  return ntohl(reinterpret_cast<const sockaddr_in*>(&r.ifr_netmask)->sin_addr.s_addr);
}

bool SetAddress(int fd, const std::string& interface, uint32_t ip, uint32_t mask) {
  ifreq r = Request(interface);
  auto* a = reinterpret_cast<sockaddr_in*>(&r.ifr_addr);
  a->sin_family = AF_INET;
  a->sin_addr.s_addr = htonl(ip);
  if (ioctl(fd, SIOCSIFADDR, &r) != 0) return false;
  if (mask == 0) return true;
  ifreq m = Request(interface);
  auto* n = reinterpret_cast<sockaddr_in*>(&m.ifr_netmask);
  n->sin_family = AF_INET;
  n->sin_addr.s_addr = htonl(mask);
  return ioctl(fd, SIOCSIFNETMASK, &m) == 0;
}

// The fake camera on `interface`, with the interface's MAC and subnet mask in
// its bootstrap registers; null when it does not run.
ArvGvFakeCamera* NewCamera(const std::string& interface, const std::string& serial, const uint8_t* mac,
                           uint32_t mask = 0) {
  ArvGvFakeCamera* camera = arv_gv_fake_camera_new(interface.c_str(), serial.c_str());
  if (camera && !arv_gv_fake_camera_is_running(camera)) {
    g_object_unref(camera);
    camera = nullptr;
  }
  if (camera && mac) {
    ArvFakeCamera* registers = arv_gv_fake_camera_get_fake_camera(camera);
    arv_fake_camera_write_register(registers, kMacHigh, uint32_t{mac[0]} << 8 | mac[1]);
    arv_fake_camera_write_register(registers, kMacLow,
                                   uint32_t{mac[2]} << 24 | uint32_t{mac[3]} << 16 | uint32_t{mac[4]} << 8 | mac[5]);
    arv_fake_camera_write_register(registers, kSubnetMask, mask);
  }
  return camera;
}

uint32_t Word(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

void SayNotStarted(const std::string& serial, const std::string& where) {
  std::fprintf(stderr,
               "device host: the simulated GigE Vision camera %s did not start on %s "
               "(GigE Vision port 3956 is taken by another program)\n",
               serial.c_str(), where.c_str());
}

}  // namespace

GigeCamera::~GigeCamera() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (camera_) g_object_unref(camera_);
  if (namespaceLock_ >= 0) close(namespaceLock_);
  if (lock_ >= 0) close(lock_);
}

std::unique_ptr<GigeCamera> GigeCamera::Start(const BoardSpec& desc) {
  // VORN_SIM_GIGE_CAMERA=off: a process that must not take the machine's one
  // simulated camera from another (the tests that do not look for it).
  const char* wanted = std::getenv("VORN_SIM_GIGE_CAMERA");
  if (!OnMachineNetwork() || (wanted && std::string_view(wanted) == "off")) return nullptr;
  const std::string serial = desc.Get("serial", "VORNSIM01"), ns = desc.Get("namespace");
  std::string interface = desc.Get("interface", "lo");
  auto served = std::unique_ptr<GigeCamera>(new GigeCamera);
  // The runtime folder may not be there yet on a fresh machine.
  std::error_code made;
  std::filesystem::create_directories(win32::RuntimeDirectory(), made);
  const std::string lock = win32::RuntimeDirectory() + "/gige-" + serial + ".lock";
  served->lock_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (served->lock_ < 0 || flock(served->lock_, LOCK_EX | LOCK_NB) != 0) return nullptr;  // another process serves it
  if (!ns.empty()) {
    if (served->StartInNamespace(ns, interface, serial)) return served;
    if (served->state_ == -1) return nullptr;  // said already
    std::fprintf(stderr,
                 "device host: the network namespace %s with the interface %s is missing (the installation step "
                 "makes it where it has the right to): the simulated GigE Vision camera %s sits on the loopback, "
                 "at the host's own address, and cannot be given another\n",
                 ns.c_str(), interface.c_str(), serial.c_str());
    interface = "lo";
  }
  served->camera_ = NewCamera(interface, serial, nullptr);
  if (!served->camera_) {
    SayNotStarted(serial, interface);
    return nullptr;
  }
  return served;
}

// False with state_ 2 when the namespace or its interface is not there, with
// state_ -1 when the camera did not start in it.
bool GigeCamera::StartInNamespace(const std::string& ns, const std::string& interface, const std::string& serial) {
  Fd nsFd(open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC));
  if (nsFd.get() < 0) return false;
  // The namespace is the whole machine's, whatever runtime folder a process
  // has: the one that holds the lock on it serves its camera, the others
  // see that camera on the network.
  if (flock(nsFd.get(), LOCK_EX | LOCK_NB) != 0) {
    state_ = -1;
    return false;
  }
  Fd forThread(fcntl(nsFd.get(), F_DUPFD_CLOEXEC, 0));
  if (forThread.get() < 0) return false;
  namespaceLock_ = nsFd.release();
  thread_ = std::thread(&GigeCamera::Serve, this, forThread.release(), interface, serial);
  std::unique_lock g(lock_state_);
  started_.wait(g, [this] { return state_ != 0; });
  if (state_ == 1) return true;
  g.unlock();
  stop_ = true;
  thread_.join();
  close(namespaceLock_);
  namespaceLock_ = -1;
  return false;
}

void GigeCamera::Serve(int nsFd, std::string interface, std::string serial) {
  auto report = [this](int state) {
    std::lock_guard g(lock_state_);
    state_ = state;
    started_.notify_all();
  };
  const bool entered = setns(nsFd, CLONE_NEWNET) == 0;
  ::close(nsFd);
  Fd control(entered ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1);
  uint8_t mac[6] = {};
  const unsigned index = entered ? if_nametoindex(interface.c_str()) : 0;
  if (control.get() < 0 || index == 0 || !InterfaceMac(control.get(), interface, mac)) {
    report(2);  // no such namespace or interface: the loopback serves
    return;
  }
  Fd packets(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP)));
  sockaddr_ll at{};
  at.sll_family = AF_PACKET;
  at.sll_protocol = htons(ETH_P_IP);
  at.sll_ifindex = static_cast<int>(index);
  ArvGvFakeCamera* camera = NewCamera(interface, serial, mac, InterfaceMask(control.get(), interface));
  if (!camera || packets.get() < 0 || bind(packets.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    if (camera) g_object_unref(camera);
    SayNotStarted(serial, interface);
    report(-1);
    return;
  }
  report(1);
  uint8_t packet[1600];
  while (!stop_) {
    pollfd p{packets.get(), POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    sockaddr_ll from{};
    socklen_t fromSize = sizeof from;
    const ssize_t n = recvfrom(packets.get(), packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (n < 20 || from.sll_pkttype == PACKET_OUTGOING) continue;
    const auto* ip = reinterpret_cast<const iphdr*>(packet);
    const size_t ipSize = ip->ihl * 4u;
    if (ip->protocol != IPPROTO_UDP || static_cast<size_t>(n) < ipSize + 8 + kForceIpSize) continue;
    const auto* udp = reinterpret_cast<const udphdr*>(packet + ipSize);
    const uint8_t* g = packet + ipSize + 8;
    if (ntohs(udp->dest) != kGvcpPort || g[0] != 0x42 || (g[2] << 8 | g[3]) != kForceIpCommand) continue;
    if (std::memcmp(g + 10, mac, 6) != 0) continue;  // another camera's
    // Taken, then acknowledged from the new address: a discovery that the
    // acknowledgement sets off finds the camera there only.
    const uint8_t ack[8] = {0, 0, kForceIpAck >> 8, kForceIpAck & 0xFF, 0, 0, g[6], g[7]};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = ip->saddr;
    to.sin_port = udp->source;
    const uint32_t address = Word(g + 28), mask = Word(g + 44);
    if (address == 0) continue;  // a request for the camera's own choice: this camera has none
    g_object_unref(camera);
    camera = nullptr;
    if (!SetAddress(control.get(), interface, address, mask))
      std::fprintf(stderr, "device host: the simulated GigE Vision camera %s could not take its new address\n",
                   serial.c_str());
    camera = NewCamera(interface, serial, mac, InterfaceMask(control.get(), interface));
    if (!camera) {
      SayNotStarted(serial, interface);
      break;
    }
    sendto(control.get(), ack, sizeof ack, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  if (camera) g_object_unref(camera);
}

}  // namespace sim::host
