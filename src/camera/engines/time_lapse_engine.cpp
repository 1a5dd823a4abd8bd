/*
 * Sets up VideoEngine for time lapse and stops its threads before destruction goes further.
 */
#include "camera/engines/time_lapse_engine.h"

TimeLapseEngine::TimeLapseEngine(int stride, MovieSettings movie, Hooks hooks)
    : VideoEngine(CaptureMode::timeLapse, std::move(movie), std::move(hooks)), stride_(stride) {}

TimeLapseEngine::~TimeLapseEngine() { stopWriting(); }
