// The copy of the current frame that the statistics workers analyse: the
// frame itself or, while the view shows one colour plane of a one-channel
// mosaic frame, that plane at half size. Lock order: the caller holds
// frameLock for reading; statisticsFrameLock is taken here for writing.
#pragma once

#include <QReadWriteLock>

#include "ImageBuffer.h"

extern ImageBuffer statisticsFrame;
extern QReadWriteLock statisticsFrameLock;

// `bayerCode` is the view's Bayer pattern (0 none), `viewMode` its colour
// plane (1 blue, 2 green, 3 red, 4 clear; others show every channel).
void copyFrameForStatistics(const ImageBuffer* frame, int bayerCode, int viewMode);
