// What the line-scan II pages (families 26 to 30) share: the family-26 lamp
// state, the scan direction the flat-field transfers read, and table rows.
#pragma once

#include "linescan_page.h"  // Wrapped: tables taller than the page wrap into columns
#include "pages.h"
#include "pages_family05_10.h"  // g_nHorizontalScanDir, kept by the View pages

namespace sensorpanel {

// The family-26 TDIV lamp mode (0 two lamps, 1 three, 2 four), written by
// its Timing page; the lamp list of its flat-field page follows it. The
// list is the form of the lamp choice in use (the Timing page sets it on
// every listing), and a fourth lamp can be chosen in the check-box form.
extern int g_nTdivMode;
extern bool g_bLampListMode, g_bFourLampEnabled;
// Refills the lamp list of every family-26 flat-field page from g_nTdivMode.
void RefreshLampSelectPages();

// A radio group with a wait of its own (and a listing after it where asked).
Field WaitRadio(std::string caption, std::vector<std::string> options, std::vector<UINT> ids, std::string key,
                int waitMs, OnSuccess after = OnSuccess::Store, int listWaitMs = 3000);
// The baud rates of the line-scan II pages.
Field LineScanBaudRow(UINT id);
// A value read from the page's own query: the number after "key=" in the
// reply, or at its start when the camera answers the bare value.
double QueriedNumber(const CString& reply);

}  // namespace sensorpanel
