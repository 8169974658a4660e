// Entry points of the packet filter driver for the device host: entry
// registers the filter and its control device; adapters opened afterwards
// (ndis::Adapter::Open) get a filter module.
#pragma once

#include "ndis/ndis.h"

ndis::NTSTATUS PacketsieveDriverEntry();
void PacketsieveDriverUnload();
void PacketsieveSetDebugLevel(unsigned level);
