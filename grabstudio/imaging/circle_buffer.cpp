/*
 * Holds the latest frame under one mutex: Write copies the bytes in as they come, and Read copies
 * them out or decodes them if they are JPEG. Resize has to succeed before a write can store
 * anything. While capture is armed, Read also keeps a copy of the stored bytes, which
 * RestoreRecord can put back. Decoder failures leave libjpeg by a long jump that ends in
 * DecodeJpeg's cleanup.
 */
#include "circle_buffer.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <sys/uio.h>
#include <unistd.h>

#include "notices.h"
#include "pixel_capture.h"

namespace grabstudio {

namespace {

// Running out of memory gives a null pointer instead of an exception, so the result must be
// tested. The trailing parentheses zero the bytes.
std::shared_ptr<uint8_t[]> ZeroedArray(uint32_t size) {
  uint8_t* bytes = new (std::nothrow) uint8_t[size]();
  return std::shared_ptr<uint8_t[]>(bytes);
}

// Copies from memory that may have gone away under the caller (the board's
// buffer of a grab being torn down): the kernel reads it for us and answers
// a fault instead of raising one. False when part of it could not be read.
bool CopyReadable(void* to, const void* from, size_t n) {
  iovec local{to, n}, remote{const_cast<void*>(from), n};
  const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (got == static_cast<ssize_t>(n)) return true;
  if (got < 0 && (errno == ENOSYS || errno == EPERM)) {  // a system without the call
    std::memcpy(to, from, n);
    return true;
  }
  return false;
}

// libjpeg's error manager with its message going to the main frame and its
// fatal exit ending only the frame being decoded.
struct DecoderErrors {
  // Has to stay the first member: libjpeg hands back a pointer to this base, and the callbacks
  // cast it to the whole structure.
  jpeg_error_mgr base;
  std::jmp_buf exit;
  NoticeTarget* notify;
};

void OutputDecoderMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  text[128] = '\0';
  PostOutputText(reinterpret_cast<DecoderErrors*>(info->err)->notify, text);
}

// libjpeg requires that its fatal-error handler does not return, hence the jump back to the setjmp
// in DecodeJpeg.
[[noreturn]] void ExitDecoder(j_common_ptr info) {
  OutputDecoderMessage(info);
  std::longjmp(reinterpret_cast<DecoderErrors*>(info->err)->exit, 1);
}

}  // namespace

CircleBuffer::CircleBuffer(uint32_t size) {
  if (size != 0) Resize(size);
}

CircleBuffer::~CircleBuffer() { Clear(); }

// Any size change or repeat call discards the stored frame. The block is 1024 bytes larger than
// the frame size, and a sum that no longer fits 32 bits leaves the buffer without storage and
// returns false.
bool CircleBuffer::Resize(uint32_t size) {
  std::lock_guard guard(lock_);
  hasData_ = false;
  frameIsJpeg_ = false;
  // The record copy is as long as the old capacity; keeping it would make later copies of
  // capacity_ bytes overrun it after growth.
  record_.reset();
  const uint64_t capacity = static_cast<uint64_t>(size) + 1024;
  if (capacity > UINT32_MAX) {
    frame_.reset();
    frameSize_ = capacity_ = 0;
    return false;
  }
  if (frame_ && size == frameSize_) {
    std::memset(frame_.get(), 0, capacity_);
    return true;
  }
  // Dropping the old block first avoids needing room for both at once.
  frame_.reset();
  frame_ = ZeroedArray(static_cast<uint32_t>(capacity));
  if (!frame_) {
    frameSize_ = capacity_ = 0;
    return false;
  }
  frameSize_ = size;
  capacity_ = static_cast<uint32_t>(capacity);
  return true;
}

void CircleBuffer::Write(uint32_t size, const void* data, bool isJpeg) {
  std::lock_guard guard(lock_);
  if (capture_ && capture_->frozen.load(std::memory_order_relaxed)) return;
  // Longer data is cut at the capacity, not at the frame size, so a write may use the 1024 spare
  // bytes. Without storage the capacity is 0 and the write does nothing.
  const uint32_t n = std::min(size, capacity_);
  if (n == 0 || !frame_) return;
  if (!CopyReadable(frame_.get(), data, n)) DebugTrace("CircleBuffer::Write Catch unhandle execption");
  writtenSize_ = n;
  frameIsJpeg_ = isJpeg;
  hasData_ = true;
}

bool CircleBuffer::Read(void* destination, uint64_t destinationSize, uint64_t* outSize) {
  std::lock_guard guard(lock_);
  if (!frame_ || !hasData_) return false;
  if (capture_ && capture_->armed.load(std::memory_order_relaxed)) {
    // The copy is allocated on the first armed read and reused until Resize or Clear drops it. If
    // allocation fails, the read itself still goes ahead.
    if (!record_) {
      record_ = std::shared_ptr<uint8_t[]>(new (std::nothrow) uint8_t[capacity_]);
      if (!record_) DebugTrace("Apply record buffer failure.");
    }
    if (record_) std::memcpy(record_.get(), frame_.get(), capacity_);
  }
  if (frameIsJpeg_) {
    DecodeJpeg(static_cast<uint8_t*>(destination), destinationSize);
  } else {
    std::memcpy(destination, frame_.get(), std::min<uint64_t>(frameSize_, destinationSize));
  }
  // Reports the configured frame size, even when a smaller destination received less.
  if (outSize) *outSize = frameSize_;
  return true;
}

// Runs with lock_ already held by Read. The mutex is not recursive, so nothing here may call a
// locking method of the same buffer.
void CircleBuffer::DecodeJpeg(uint8_t* destination, uint64_t destinationSize) {
  jpeg_decompress_struct decoder;
  DecoderErrors errors;
  decoder.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = ExitDecoder;
  errors.base.output_message = OutputDecoderMessage;
  errors.notify = notifyWindow_;
  // Must be set before the first libjpeg call that can fail, or ExitDecoder would jump to an unset
  // target.
  if (setjmp(errors.exit)) {
    jpeg_destroy_decompress(&decoder);
    return;
  }
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, frame_.get(), writtenSize_);
  if (jpeg_read_header(&decoder, TRUE) != JPEG_HEADER_OK) {
    DebugTrace("Jpeg start decompress failure");
    jpeg_destroy_decompress(&decoder);
    return;
  }
  // Three-channel frames come out in blue-green-red order, the images' order.
  if (decoder.out_color_space == JCS_RGB || decoder.out_color_space == JCS_EXT_RGB)
    decoder.out_color_space = JCS_EXT_BGR;
  else if (decoder.out_color_space == JCS_EXT_BGR)
    decoder.out_color_space = JCS_EXT_RGB;
  if (!jpeg_start_decompress(&decoder)) {
    DebugTrace("Jpeg start decompress failure");
    jpeg_destroy_decompress(&decoder);
    return;
  }
  const uint64_t stride = static_cast<uint64_t>(decoder.output_width) * decoder.output_components;
  // Decodes only whole rows that fit: with a stride of 300 and 1000 bytes of room, three rows are
  // written and the fourth, ending at 1200, is not.
  while (decoder.output_scanline < decoder.output_height &&
         (decoder.output_scanline + 1) * stride <= destinationSize) {
    JSAMPROW row = destination + decoder.output_scanline * stride;
    jpeg_read_scanlines(&decoder, &row, 1);
  }
  // jpeg_finish_decompress treats unread scanlines as an error, so a decode cut short has to be
  // aborted instead.
  if (decoder.output_scanline < decoder.output_height)
    jpeg_abort_decompress(&decoder);
  else
    jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
}

void CircleBuffer::Clear() {
  std::lock_guard guard(lock_);
  frame_.reset();
  record_.reset();
  frameSize_ = capacity_ = 0;
  hasData_ = false;
}

uint32_t CircleBuffer::capacity() const {
  std::lock_guard guard(lock_);
  return capacity_;
}
uint32_t CircleBuffer::frameSize() const {
  std::lock_guard guard(lock_);
  return frameSize_;
}
uint32_t CircleBuffer::writtenSize() const {
  std::lock_guard guard(lock_);
  return writtenSize_;
}
bool CircleBuffer::frameIsJpeg() const {
  std::lock_guard guard(lock_);
  return frameIsJpeg_;
}
// The callback must not call this buffer's locking methods, which would deadlock, nor keep the
// pointer after it returns.
void CircleBuffer::VisitStored(const std::function<void(const uint8_t*, uint32_t)>& visit) const {
  std::lock_guard guard(lock_);
  if (frame_ && hasData_) visit(frame_.get(), writtenSize_);
}

void CircleBuffer::RestoreRecord() {
  std::lock_guard lock(lock_);
  // Both blocks have capacity_ bytes, since Resize drops the record whenever it runs.
  if (record_ && frame_) std::memcpy(frame_.get(), record_.get(), capacity_);
}

// Shared ownership keeps the block alive for the caller even after Resize or Clear releases the
// buffer's own reference.
std::shared_ptr<uint8_t[]> CircleBuffer::record() const {
  std::lock_guard guard(lock_);
  return record_;
}

}  // namespace grabstudio
