// A probed camera: its description, the reply cache and the register
// semantics that map host addresses to features.
#pragma once

#include <regbridge/clprotocol.h>

#include "description.h"

#include <mutex>
#include <string>

namespace regbridge {

class QzCLCamera {
 public:
  virtual ~QzCLCamera() = default;
  // Offered a value the keyword parser scanned; true when the feature took it.
  virtual bool ApplyParsedValue(const FeaturePtr& feature, const std::string& keyword,
                                const uint8_t* bytes, size_t length);

  FeaturePtr FindFeatureByAddress(uint64_t address) const;
  FeaturePtr FindFeatureByName(const std::string& name) const;
  FeaturePtr FindFeatureByRegister(const std::string& reg_name) const;

  DescriptionModel model;
  std::string current_reply, full_reply, auto_change_reply;
  uint32_t cookie = 0;
  std::string xml_path;
  std::recursive_mutex lock;
};

// Register bytes <-> value texts, by feature type.
void TextToValue(const QzCLFeature& f, const std::string& text, uint8_t* buffer, size_t length);
std::string ValueToText(const QzCLFeature& f, const uint8_t* bytes, size_t length);
// A formula result written as a value text of the feature's type.
std::string FormulaText(const QzCLFeature& f, double value);

void SetFullReply(QzCLCamera& c, const std::string& reply, bool clear);
void SetAutoChangeReply(QzCLCamera& c, const std::string& reply);
void SetFeatureValue(QzCLCamera& c, QzCLFeature& f, const uint8_t* bytes, size_t length, bool apply_formula);
void GetValueBytes(QzCLCamera& c, QzCLFeature& f, uint8_t* buffer, size_t length);
void StoreFeatureValue(QzCLCamera& c, QzCLFeature& f, const uint8_t* bytes8);
void AppendTableValue(QzCLCamera& c, QzCLFeature& f, const uint8_t* bytes, size_t length);
void ClearTableValues(QzCLCamera& c, QzCLFeature& f);
void RefreshLocks(QzCLCamera& c, const std::string& name);

int ReadRegister(ClpSerialInterface* port, QzCLCamera& c, int64_t address, uint8_t* buffer, int64_t length,
                 uint32_t timeout_ms);
int WriteRegister(ClpSerialInterface* port, QzCLCamera& c, int64_t address, const uint8_t* buffer,
                  int64_t length, uint32_t timeout_ms);
int SetBaudrate(ClpSerialInterface* port, QzCLCamera& c, const uint8_t* value, int64_t size, uint32_t timeout_ms);
int GetBaudrate(ClpSerialInterface* port, QzCLCamera& c, uint8_t* value, int64_t size, uint32_t timeout_ms);
int GetSupportedBaudrate(ClpSerialInterface* port, QzCLCamera& c, uint8_t* value, int64_t size);

// Camera Link baud flag <-> bit/s.
uint32_t FlagToRate(uint32_t flag);
uint32_t RateToFlag(uint32_t rate);

}  // namespace regbridge
