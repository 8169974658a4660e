// Simulated CoaXPress boards shared by the tests of one binary: the device
// interfaces are enumerated once per process, so every board is published
// before the first test runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "GrabcoreParams.h"
#include "ZunBoardCXPPCIe.h"
#include "sim/cxp_host.h"

namespace cxptest {

enum Board : uint32_t { kGrab = 0, kSfp = 1, kMailbox = 2, kModel82 = 3, kJpeg = 4, kNoLocation = 5 };

inline sim::CxpBoardHost& Host() {
  static sim::CxpBoardHost* host = [] {
    // Board locks are cross-process by name: each test process gets its own
    // runtime folder so cases running side by side do not share them.
    std::string dir = std::string(getenv("VORN_RUNTIME_DIR") ? getenv("VORN_RUNTIME_DIR") : "/tmp") + "/cxp" +
                      std::to_string(getpid());
    std::filesystem::create_directories(dir);
    setenv("VORN_RUNTIME_DIR", dir.c_str(), 1);
    auto* h = new sim::CxpBoardHost;
    sim::CxpBoardConfig grab;
    grab.links.assign(8, sim::CxpCameraConfig{true, 512, 256, 1, 400.0});
    grab.links[0].frameRate = 0;  // paced by the buffers: no frame is lost
    grab.links[0].validLines = {256, 200, 100};  // in trigger mode 3
    grab.links[4].centralLine = true;
    grab.links[4].centralLineResults = 40;
    h->Add(grab);
    sim::CxpBoardConfig sfp;
    sfp.model = 0xC0;
    sfp.firmwareType = 2;
    sfp.revision = 0x20;
    sfp.description = "CoaXPress Frame Grabber CXP-SFP";
    sfp.links.assign(2, {});
    h->Add(sfp);
    sim::CxpBoardConfig mailbox;
    mailbox.model = 0x03;
    mailbox.firmwareType = 0;
    mailbox.links.assign(4, sim::CxpCameraConfig{true, 512, 256, 1, 0.0});
    h->Add(mailbox);
    sim::CxpBoardConfig m82;
    m82.model = 0x82;
    m82.firmwareType = 1;
    m82.revision = 0x40;
    m82.links.assign(4, {});
    m82.links[1].frameRate = 20;
    m82.links[1].stalledFrame = 1;  // stops inside its first chunk
    h->Add(m82);
    sim::CxpBoardConfig jpeg = sfp;  // thumbnails and JPEG compression
    jpeg.model = 0xC1;
    jpeg.revision2 = 2;
    jpeg.links.assign(2, sim::CxpCameraConfig{true, 256, 128, 1, 0.0});
    jpeg.location = "PCI bus 7, device 0, function 0";
    h->Add(jpeg);
    h->Add(grab, false);
    zun_cxp::ZunBoardCXPPCIe::SetPollLimit(std::chrono::milliseconds(300));
    zun_cxp::ZunBoardCXPPCIe::SetConfigFolder(dir + "/Config");
    return h;
  }();
  return *host;
}

inline VORN_OPEN_INFO Info(uint32_t master, std::vector<uint32_t> extensions = {}) {
  VORN_OPEN_INFO info{};
  info.words[1] = master;
  info.words[2] = static_cast<uint32_t>(extensions.size());
  for (size_t i = 0; i < extensions.size(); ++i) info.words[3 + i] = extensions[i];
  return info;
}

// Image layout of a test: 8-bit mono, no central-line results.
inline void Geometry(zun_cxp::ZunBoardCXPPCIe& b, uint32_t width, uint32_t height, uint32_t chunks) {
  ASSERT_EQ(b.SetInfo(VRN_IMAGE_TYPE, 0), 1);
  ASSERT_EQ(b.SetInfo(VRN_IMAGE_WIDTH, width), 1);
  ASSERT_EQ(b.SetInfo(VRN_IMAGE_HEIGHT, height), 1);
  ASSERT_EQ(b.SetNamed(VRN_CHUNK_COUNT_MINIMUM, chunks), 1);
  ASSERT_EQ(b.SetNamed(VRN_CENTRAL_LINE_OUTPUT_MODE, 0), 1);
}

// A callback that counts its calls in an atomic int.
inline void Count(void* context) { ++*static_cast<std::atomic<int>*>(context); }

// A board object opened on one of the simulated boards.
struct Opened {
  std::unique_ptr<zun_cxp::ZunBoardCXPPCIe> board = std::make_unique<zun_cxp::ZunBoardCXPPCIe>();
  int status = 0;
  Opened(uint32_t index, VORN_OPEN_INFO info) { status = board->Open(0, index, info); }
  zun_cxp::ZunBoardCXPPCIe* operator->() { return board.get(); }
};

}  // namespace cxptest
