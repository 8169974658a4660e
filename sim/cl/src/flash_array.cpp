/*
 * Models a flash as bytes in memory, optionally backed by a file. An array that was never written
 * holds no buffer and counts as all 0xFF; Bytes() allocates it on first need. Changes mark their
 * sectors, and Save writes just the marked ones back. The faults make erases or programs do
 * nothing, or hold one bit at zero.
 */
#include "sim/flash/flash_array.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace sim {
namespace {
struct File {
  explicit File(int descriptor) : fd(descriptor) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
  const int fd;
};
}  // namespace

FlashArray::FlashArray(size_t size, std::string file)
    : size_(size), file_(std::move(file)), changed_((size + kSector - 1) / kSector) {
  // Without a file name the array lives in memory only; a file that can't be opened leaves it
  // erased.
  if (file_.empty()) return;
  const File in(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0) return;
  const off_t end = std::min<off_t>(st.st_size, static_cast<off_t>(size_));
  // Only the file's data is read: its holes stay erased.
  off_t at = ::lseek(in.fd, 0, SEEK_DATA);
  while (at >= 0 && at < end) {
    off_t hole = std::min(::lseek(in.fd, at, SEEK_HOLE), end);
    // Covers a failed hole search, which returns -1, by taking the rest of the file as data.
    if (hole <= at) hole = end;
    if (::pread(in.fd, Bytes().data() + at, static_cast<size_t>(hole - at), at) <= 0) return;
    at = ::lseek(in.fd, hole, SEEK_DATA);
  }
}

std::vector<uint8_t>& FlashArray::Bytes() {
  if (bytes_.empty()) bytes_.assign(size_, 0xFF);
  return bytes_;
}

void FlashArray::Changed(size_t address, size_t length) {
  if (length == 0 || address >= size_) return;
  // The last byte touched, not one past it, so a range ending on a sector boundary doesn't mark
  // the next sector.
  const size_t last = std::min(address + length, size_) - 1;
  std::fill(changed_.begin() + static_cast<long>(address / kSector), changed_.begin() + static_cast<long>(last / kSector) + 1,
            true);
}

void FlashArray::Save() {
  if (file_.empty() || bytes_.empty() || std::find(changed_.begin(), changed_.end(), true) == changed_.end()) return;
  const File out(::open(file_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  struct stat st {};
  if (out.fd < 0 || ::fstat(out.fd, &st) != 0) return;
  if (st.st_size < static_cast<off_t>(size_)) {
    // The file grows to the flash's size by a hole; the sector of its old end
    // is written whole, so no byte past that end is left reading 0.
    if (st.st_size % kSector != 0) changed_[static_cast<size_t>(st.st_size) / kSector] = true;
    if (::ftruncate(out.fd, static_cast<off_t>(size_)) != 0) return;
  }
  for (size_t s = 0; s < changed_.size(); ++s) {
    if (!changed_[s]) continue;
    const size_t at = s * kSector, n = std::min(kSector, size_ - at);
    if (::pwrite(out.fd, bytes_.data() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) return;
    // Cleared only after a complete write, so a Save that stops early leaves the remaining sectors
    // marked for the next call.
    changed_[s] = false;
  }
}

void FlashArray::Erase(uint32_t address, uint32_t length) {
  if (faults.eraseFails || address >= size_ || bytes_.empty()) return;  // nothing to erase in an erased array
  std::fill_n(bytes_.begin() + address, std::min<size_t>(length, size_ - address), 0xFF);
  Changed(address, length);
}

void FlashArray::Program(uint32_t address, const uint8_t* data, size_t length) {
  if (faults.programFails) return;
  std::vector<uint8_t>& bytes = Bytes();
  Changed(address, length);
  for (size_t i = 0; i < length && address + i < size_; ++i) {
    // Programming can only clear bits: 0x3C programmed with 0xF0 becomes 0x30. Getting a 1 back
    // takes an erase.
    bytes[address + i] &= data[i];
    if (static_cast<int64_t>(address + i) == faults.stuckZeroBit) bytes[address + i] &= 0xFE;
  }
}

uint32_t FlashArray::Word(uint32_t address) const {
  uint32_t w = 0;
  // Lowest address in the lowest bits: bytes 78 56 34 12 give 0x12345678.
  for (int b = 0; b < 4; ++b) w |= uint32_t{Byte(address + b)} << (8 * b);
  return w;
}

std::vector<uint8_t> FlashArray::Copy(uint32_t address, uint32_t length) const {
  if (address >= size_) return {};
  // Clipped by subtraction, since address + length could wrap in 32 bits.
  length = std::min<uint32_t>(length, static_cast<uint32_t>(size_ - address));
  if (bytes_.empty()) return std::vector<uint8_t>(length, 0xFF);
  return {bytes_.begin() + address, bytes_.begin() + address + length};
}

// Overwrites bytes outright, regardless of erase state or faults, and marks them for Save.
void FlashArray::Store(uint32_t address, const std::vector<uint8_t>& bytes) {
  Preset(address, bytes);
  Changed(address, bytes.size());
}

// Like Store but without marking, so Save won't write these bytes unless something else marks
// their sector.
void FlashArray::Preset(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t>& array = Bytes();
  for (size_t i = 0; i < bytes.size() && address + i < size_; ++i) array[address + i] = bytes[i];
}

}  // namespace sim
