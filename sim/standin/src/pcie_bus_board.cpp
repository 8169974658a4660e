// The bus side of a simulated PCIe board behind the stand-in driver.
#include <cstring>

#include "standin/pcie_standin.h"

namespace standin {

// One of the board's register spaces.
class PcieBusBoard::Window : public kernel::RegisterWindow {
 public:
  // Holds a plain reference to the backend, which the board's shared pointer keeps alive for as
  // long as its windows exist. Offsets are cut to 32 bits before they reach the backend.
  Window(PcieBoardBackend& backend, uint16_t bar) : backend_(backend), bar_(bar) {}
  uint32_t Read32(uint64_t offset) override { return backend_.ReadRegister(bar_, static_cast<uint32_t>(offset)); }
  bool TryRead32(uint64_t offset, uint32_t* value) override {
    return backend_.TryReadRegister(bar_, static_cast<uint32_t>(offset), value);
  }
  void Write32(uint64_t offset, uint32_t value) override {
    backend_.WriteRegister(bar_, static_cast<uint32_t>(offset), value);
  }
  uint64_t Length() const override { return kBarLength; }

 private:
  PcieBoardBackend& backend_;
  uint16_t bar_;
};

// The latched events: reading a word hands its bits over and clears them.
class PcieBusBoard::EventBlock : public kernel::RegisterWindow {
 public:
  explicit EventBlock(PcieBusBoard& board) : board_(board) {}
  uint32_t Read32(uint64_t offset) override {
    if (offset != 0 && offset != 4) return 0;
    // Fetching and clearing happen under one hold of the latch lock, so an event latched between
    // the two cannot be lost. The word at offset 0 carries ports 0 to 3, the word at offset 4
    // ports 4 to 7.
    std::lock_guard g(board_.latchMutex_);
    const unsigned shift = offset == 0 ? 0 : 32;
    uint32_t bits = static_cast<uint32_t>(board_.latched_ >> shift);
    board_.latched_ &= ~(uint64_t{0xFFFFFFFF} << shift);
    return bits;
  }
  void Write32(uint64_t, uint32_t) override {}
  uint64_t Length() const override { return 8; }

 private:
  PcieBusBoard& board_;
};

namespace {
constexpr uint32_t kPcieCapability = 0x70;
}

PcieBusBoard::PcieBusBoard(std::shared_ptr<PcieBoardBackend> backend, std::string description, std::string location)
    : backend_(std::move(backend)), description_(std::move(description)), location_(std::move(location)),
      config_(256) {
  // The position in windows_ is the BAR number. The event block goes in last, at index kEventBar,
  // where PrepareHardware expects it when it counts the memory resources.
  for (uint16_t bar = 0; bar < kEventBar; ++bar) windows_.push_back(std::make_unique<Window>(*backend_, bar));
  windows_.push_back(std::make_unique<EventBlock>(*this));
  auto put16 = [&](uint32_t at, uint16_t v) { std::memcpy(&config_[at], &v, 2); };
  put16(0x00, 0x1D5A);
  put16(0x02, 0xC0A1);
  put16(0x04, 0x0006);
  put16(0x06, 0x0010);  // capabilities list
  config_[0x34] = kPcieCapability;
  config_[kPcieCapability] = kernel::kCapabilityPciExpress;
  put16(kPcieCapability + 2, 0x0002);
  // Link status sits at offset 0x12 of the PCI Express capability. It is taken from the backend
  // once, here, and does not follow later changes.
  put16(kPcieCapability + 0x12, backend_->PcieLinkState());
  parameters_["Channels"] = backend_->PortCount();
  parameters_["CameraIds"] = backend_->CameraIds();
  backend_->SetEventSink([this](uint32_t port, uint32_t index) { Latch(port, index); });
}

// The sink captures this, so it is withdrawn before the members it uses go away.
PcieBusBoard::~PcieBusBoard() { backend_->SetEventSink(nullptr); }

void PcieBusBoard::Latch(uint32_t port, uint32_t index) {
  // Eight bits per port: port 2, index 3 sets bit 19. Larger numbers would spill into another
  // port's bits or shift past the 64-bit word.
  if (port > 7 || index > 7) return;
  {
    // The bit must be latched before the line is raised, because the ISR disowns an interrupt when
    // it reads zero from both words.
    std::lock_guard g(latchMutex_);
    latched_ |= uint64_t{1} << (8 * port + index);
  }
  // The line is raised under its own lock, so disconnecting waits for a
  // raise under way.
  std::lock_guard g(irqMutex_);
  if (raise_) raise_();
}

std::vector<kernel::BusResource> PcieBusBoard::Resources() {
  std::vector<kernel::BusResource> r;
  uint64_t base = 0xE0000000;
  for (auto& w : windows_) {
    r.push_back({kernel::BusResource::Memory, base, w->Length(), w.get()});
    base += w->Length();
  }
  r.push_back({kernel::BusResource::Interrupt, 0, 0, nullptr});
  return r;
}

uint32_t PcieBusBoard::ReadConfig(uint32_t offset, void* buffer, uint32_t length) {
  if (offset >= config_.size()) return 0;
  // A read across the end is shortened: offset 0xFC with length 16 yields 4 bytes. The check above
  // keeps this subtraction from wrapping.
  uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(config_.size()) - offset);
  std::memcpy(buffer, &config_[offset], n);
  return n;
}

void PcieBusBoard::ConnectInterrupt(std::function<void()> raise) {
  std::lock_guard g(irqMutex_);
  raise_ = std::move(raise);
}

uint32_t PcieBusBoard::Parameter(const std::string& name, uint32_t defaultValue) const {
  std::lock_guard g(mutex_);
  auto it = parameters_.find(name);
  return it == parameters_.end() ? defaultValue : it->second;
}

void PcieBusBoard::SetParameter(const std::string& name, uint32_t value) {
  std::lock_guard g(mutex_);
  parameters_[name] = value;
}

}  // namespace standin
