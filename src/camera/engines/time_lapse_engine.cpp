#include "camera/engines/time_lapse_engine.h"

TimeLapseEngine::TimeLapseEngine(int stride, MovieSettings movie)
    : VideoEngine(CaptureMode::timeLapse, std::move(movie)), stride_(stride) {}

TimeLapseEngine::~TimeLapseEngine() { stopWriting(); }
