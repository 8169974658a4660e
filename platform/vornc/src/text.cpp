/*
 * Hands results out to C callers: text goes into buffers they own, GLib errors become status
 * codes. One copy reports the length it needs, the other cuts silently to fit a fixed-size field.
 * The error mapping looks at the domain first and the code second. Nothing here keeps state
 * between calls.
 */
#include <cstring>

#include "internal.h"

namespace vornc {

// On return *size holds the full length with its terminator, even when the text was cut. "Mono8"
// with *size 4 writes "Mon" and a terminator, sets *size to 6 and returns
// ZUN_ERR_BUFFER_TOO_SMALL.
ZUN_STATUS CopyText(std::string_view text, char* out, uint32_t* size, int module) {
  if (!size || (!out && *size > 0)) return Status(module, ZUN_ERR_INVALID_PARAMETER);
  const uint32_t capacity = *size;
  const uint32_t needed = static_cast<uint32_t>(text.size()) + 1;
  *size = needed;
  // A null buffer with size 0 asks for the length, stored just above. Leaving here also keeps
  // capacity - 1 from wrapping.
  if (capacity == 0) return Status(module, ZUN_ERR_BUFFER_TOO_SMALL);
  const size_t copied = std::min<size_t>(text.size(), capacity - 1);
  std::memcpy(out, text.data(), copied);
  out[copied] = '\0';
  return needed > capacity ? Status(module, ZUN_ERR_BUFFER_TOO_SMALL) : ZUN_OK;
}

// Needs a capacity of at least 1. Zeroing the rest terminates the field and leaves no stale bytes
// in it.
void CopyField(std::string_view text, char* field, size_t capacity) {
  const size_t copied = std::min(text.size(), capacity - 1);
  std::memcpy(field, text.data(), copied);
  std::memset(field + copied, 0, capacity - copied);
}

// Codes count only within their domain, as the same number can mean another error elsewhere. The
// calls are qualified because plain Status would find this member.
ZUN_STATUS Error::Status(int module) const {
  if (!error_) return ZUN_OK;
  if (error_->domain == ARV_GC_ERROR) {
    switch (error_->code) {
      case ARV_GC_ERROR_PROPERTY_NOT_DEFINED:
      case ARV_GC_ERROR_NODE_NOT_FOUND: return vornc::Status(module, ZUN_ERR_INVALID_FEATURE);
      case ARV_GC_ERROR_OUT_OF_RANGE: return vornc::Status(module, ZUN_ERR_OUT_OF_RANGE);
      case ARV_GC_ERROR_NO_DEVICE_SET: return vornc::Status(module, ZUN_ERR_ACCESS);
      case ARV_GC_ERROR_READ_ONLY: return vornc::Status(module, ZUN_ERR_READ_ONLY);
      case ARV_GC_ERROR_ENUM_ENTRY_NOT_FOUND: return vornc::Status(module, ZUN_ERR_OUT_OF_RANGE);
      case ARV_GC_ERROR_INVALID_LENGTH: return vornc::Status(module, ZUN_ERR_INVALID_PARAMETER);
      default: return vornc::Status(module, ZUN_ERR_INVALID_PARAMETER);
    }
  }
  if (error_->domain == ARV_DEVICE_ERROR) {
    switch (error_->code) {
      case ARV_DEVICE_ERROR_TIMEOUT: return vornc::Status(module, ZUN_ERR_TIMEOUT);
      case ARV_DEVICE_ERROR_NOT_FOUND: return vornc::Status(module, ZUN_ERR_DEVICE_NOT_FOUND);
      case ARV_DEVICE_ERROR_FEATURE_NOT_FOUND: return vornc::Status(module, ZUN_ERR_INVALID_FEATURE);
      case ARV_DEVICE_ERROR_WRONG_FEATURE: return vornc::Status(module, ZUN_ERR_INCOMPATIBLE_FEATURE);
      case ARV_DEVICE_ERROR_GENICAM_NOT_FOUND: return vornc::Status(module, ZUN_ERR_NO_XML);
      case ARV_DEVICE_ERROR_PROTOCOL_ERROR_ACCESS_DENIED: return vornc::Status(module, ZUN_ERR_ACCESS);
      case ARV_DEVICE_ERROR_PROTOCOL_ERROR_INVALID_ADDRESS: return vornc::Status(module, ZUN_ERR_INVALID_ADDRESS);
      case ARV_DEVICE_ERROR_PROTOCOL_ERROR_WRITE_PROTECT: return vornc::Status(module, ZUN_ERR_READ_ONLY);
      case ARV_DEVICE_ERROR_PROTOCOL_ERROR_NOT_IMPLEMENTED: return vornc::Status(module, ZUN_ERR_NOT_IMPLEMENTED);
      default: return vornc::Status(module, ZUN_ERR_IO);
    }
  }
  return vornc::Status(module, ZUN_ERR_IO);
}

}  // namespace vornc
