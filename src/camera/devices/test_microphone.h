#pragma once

#include <QString>

// The test microphone: when ORLUNE_TEST_MICROPHONE holds a GStreamer source
// description (e.g. "audiotestsrc is-live=true wave=sine freq=440"), the
// camera records its sound instead of the default microphone's.
namespace TestMicrophone {

inline constexpr char kEnvironmentVariable[] = "ORLUNE_TEST_MICROPHONE";

// The description, or empty when the variable is not set.
inline QString description() { return qEnvironmentVariable(kEnvironmentVariable).trimmed(); }

}  // namespace TestMicrophone
