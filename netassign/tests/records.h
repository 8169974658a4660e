// Device records as a listing would give them, for trees of chosen cameras
// and adapters.
#pragma once

#include "IpContorlThread.h"

#include <cstring>
#include <string>

template <size_t N>
void put(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
}

inline IpDeviceRecord* record(int index, const char* ip, const char* adapter, const char* hostIp,
                              const char* hostMask = "255.255.255.0") {
  auto* r = new IpDeviceRecord;
  r->index = index;
  put(r->info.manufacturer, "MOLB");
  put(r->info.model, "Cam");
  put(r->info.serial, ("S" + std::to_string(index)).c_str());
  put(r->gige.mac, ("00-11-22-33-44-" + std::to_string(10 + index)).c_str());
  put(r->gige.ip, ip);
  put(r->gige.mask, "255.255.255.0");
  put(r->gige.netInterface, adapter);
  put(r->gige.hostIp, hostIp);
  put(r->gige.hostMask, hostMask);
  put(r->gige.hostMac, "AA-BB-CC-DD-EE-FF");
  return r;
}

// The page's tree as a listing of these records would build it (the worker is
// idle and its last job was a listing).
template <class Page>
void showRecords(Page& page, std::initializer_list<IpDeviceRecord*> records) {
  IpContorlThread* w = page.worker();
  qDeleteAll(w->deviceList);
  w->deviceList.clear();
  for (IpDeviceRecord* r : records) w->deviceList.append(r);
  page.deviceTree()->clear();
  page.slot_thread_exit();
}
