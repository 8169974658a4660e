// The timing and I/O pages of families 12, 13, 17, 18 and 19: frame period
// and exposure, frame and burst trigger, strobe, and the timing diagram of
// the sync mode that the acquisition page accepted.
#pragma once

#include "area_scan_pages.h"

namespace sensorpanel {

// Which note explains a refused exposure time.
enum class ExposureNote {
  AtLeast37us,  // "at least 37us less than the frame period"
  AtLeast73us,  // the same with 73us
  ByHdrMode,    // the HDR page's mode chooses the note (none without a mode)
};

struct AreaTimingLayout {
  UINT idd;
  std::vector<UINT> period, exposure;  // edit, spin, Set
  Range periodRange, exposureRange;
  std::vector<std::string> triggerPolarities;  // "High"/"Low" or "Rising"/"Falling"
  UINT framePolarity;
  std::vector<UINT> frameDelay;
  UINT second;          // burst-trigger polarity, or the input threshold
  bool threshold;       // the second list is the threshold ("ftth")
  std::vector<UINT> burstDelay;
  bool burstHidden;
  UINT strobePolarity;
  std::vector<UINT> third, fourth;  // strobe delay and width, or the two debounce times
  bool debounce;
  Range widthRange;
  UINT picture;
  bool pictureHidden;
  bool pictureResized = false;  // the picture takes the diagrams' size before each choice
  bool pageRedrawn = false;     // the whole page is redrawn after each choice
};
// The six edits in their index order (frame-trigger delay, burst-trigger
// delay, third, fourth, frame period, exposure), then the three lists; then
// the page's own rows.
PageTable AreaTimingTable(const AreaTimingLayout& layout, std::vector<Field> more, std::vector<std::string> readOrder);
std::vector<std::string> AreaTimingExtra(const AreaTimingLayout& layout, const PageTable& table);

class CAreaTimingPage : public CAreaPage {
 public:
  CAreaTimingPage(const PageTable& table, std::string pageClass, const AreaTimingLayout& layout, ExposureNote note,
                  bool publishExposure);
  BOOL OnInitDialog() override;
  void UpdateTimingPicture() override;

 protected:
  void BeforeRead() override;
  void AfterRead() override;
  void Accepted(const Field& field) override;
  void Refused(const Field& field) override;

 private:
  void PublishExposure(int exposure);
  const AreaTimingLayout& m_layout;
  ExposureNote m_note;
  bool m_bPublish;
};

// The frame-period note, and the exposure notes by kind and HDR mode.
extern const Conflict kFramePeriodConflict;
const Conflict* ExposureConflict(ExposureNote note, int hdrMode);

}  // namespace sensorpanel
