#include "ImageBuffer.h"

ImageBuffer* currentFrame = nullptr;
QReadWriteLock frameLock;
