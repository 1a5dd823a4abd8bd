#include "camera/engines/time_lapse_engine.h"

TimeLapseEngine::TimeLapseEngine() : VideoEngine(CaptureMode::timeLapse) {}

TimeLapseEngine::~TimeLapseEngine() { stopWriting(); }
