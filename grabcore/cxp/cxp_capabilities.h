// What a CoaXPress board's firmware can do, decided from the version word
// (model code M in byte 3, second revision B2 in byte 2, revision V in byte
// 0) and the firmware type T of the channel.
#pragma once

#include <cstdint>

namespace zun_cxp {

// Answers are worked out from the two stored words on every call, so both have to be filled in
// before anything is asked. A default object has M 0 and type 0 and is judged by the M() < 4
// branches.
struct CxpIdentity {
  uint32_t version = 0;       // register 0xD8
  uint32_t firmwareType = 0;  // T: 0, 1, 2, 3 or 7
  uint32_t M() const { return version >> 24; }
  uint32_t B2() const { return (version >> 16) & 0xFF; }
  uint32_t V() const { return version & 0xFF; }
  bool Small() const { return ((version >> 8) & 0xFF) == 2; }

  bool IsModel80() const { return M() == 0x80 || M() == 0x82; }
  bool IsSfpModel() const { return M() == 0xC0 || M() == 0xC1; }
  bool HasPoCXP() const { return !IsSfpModel(); }
  bool UseSeperatedDspt() const {
    return firmwareType == 2 || firmwareType == 3 || firmwareType == 7 || IsSfpModel();
  }
  // Revisions are compared only inside their own model branch: version 0x80000024 passes through
  // IsModel80() with V 0x24, while 0x80000023 passes only with firmware type 2 or 7.
  bool HasThirdLinkValue() const {
    return (M() < 4 && V() >= 0x47) || (IsModel80() && V() >= 0x24) || firmwareType == 2 || firmwareType == 7 ||
           IsSfpModel();
  }
  bool HasTriggerEdgeMode() const {
    return (M() < 4 && V() >= 0x48) || (IsModel80() && V() >= 0x25) || (firmwareType == 7 && V() >= 2) ||
           firmwareType == 2 || IsSfpModel();
  }
  bool UsesTimeUnit8ns() const {
    return (IsModel80() && V() >= 0x26) || firmwareType == 2 || (firmwareType == 7 && V() >= 5) || IsSfpModel();
  }
  bool HasPackedTransfer() const {
    return (IsModel80() && V() >= 0x30) || (M() < 4 && V() >= 0x52) || (firmwareType == 7 && V() >= 6) ||
           IsSfpModel();
  }
  // The three negated terms veto old revisions, then the last term admits. M 0x80 with V 0x30
  // passes even with type 0, but M 2 with V 0x53 passes with type 2 and not with type 0 or 1.
  bool CanSkipIncompleteData() const {
    return !(IsModel80() && V() < 0x30) && !(firmwareType == 7 && V() < 7) && !(M() < 4 && V() < 0x53) &&
           (IsModel80() || (firmwareType != 0 && firmwareType != 1));
  }
  bool HasBoardSync() const {
    return (IsSfpModel() && (firmwareType == 2 || V() >= 5)) ||
           (M() < 4 && ((firmwareType == 7 && V() >= 8) || V() >= 0x54)) || (IsModel80() && V() <= 0x30);
  }
  bool HasThumbnail() const { return IsSfpModel() && V() >= 0x10 && B2() >= 1; }
  bool HasChannelStrobeSources() const {
    return (IsModel80() && V() >= 0x33) || (M() < 4 && V() >= 0x58) || (firmwareType == 7 && V() >= 0x20) ||
           (IsSfpModel() && firmwareType == 2);
  }
  bool HasExtraFrameStatus() const {
    return (M() < 4 && V() >= 0x59) || (firmwareType == 7 && V() >= 0x20) || (IsModel80() && V() >= 0x43);
  }
  bool HasJpegCompression() const { return IsSfpModel() && V() >= 0x20 && B2() >= 2; }
  // A model 80 board with type 3 qualifies at any revision, while with type 0 it never does.
  bool HasCameraSyncTrigger() const {
    return (IsModel80() && V() >= 0x34 && firmwareType != 0) || (IsSfpModel() && firmwareType == 2) ||
           (M() < 4 && V() >= 0x58) || (IsModel80() && firmwareType == 3) || (firmwareType == 7 && V() >= 0x20);
  }
  bool HasExtraFrameInfo() const {
    return (M() < 4 && V() >= 0x58) || (IsModel80() && V() >= 0x42) || (firmwareType == 7 && V() >= 0x20);
  }
  // The general inputs have type 1 only.
  bool FixedInputTypes() const { return IsModel80() || IsSfpModel() || firmwareType == 2; }
  uint32_t CxpPortCount() const {
    if (M() == 0xC0 || M() == 0x82) return 2;
    return M() == 0x02 ? 8 : 4;
  }
  // DDR units of the board for one camera.
  uint32_t DdrSize() const {
    // The factors stack, so the order of doubling and halving does not matter for these even
    // bases. M 0xC0 with type 2 goes 240, 480, 960 and back to 480; M 2 with type 1 ends at 120,
    // and with type 0 it stays at 240.
    uint32_t s = Small() ? 112 : 240;
    if (IsModel80() && firmwareType == 2) s *= 2;
    if (IsSfpModel() && firmwareType == 2) s *= 2;
    if (UseSeperatedDspt()) s *= 2;
    if (firmwareType != 0) s /= 2;
    return s;
  }
};

}  // namespace zun_cxp
