#pragma once

#include "camera/stream/audio_sample_buffer.h"
#include "camera/stream/camera_frame.h"
#include "camera/stream/subscriber_list.h"

// The capture core's camera frames: each subscriber is called on the
// "orlune.camera.frames" thread with every frame (read-only BGRA pixels).
using FrameStream = SubscriberList<CameraFrame>;
using FrameSubscription = FrameStream::Subscription;

// The capture core's sound: each subscriber is called on the microphone
// pipeline's streaming thread with every buffer, in capture order.
using AudioSampleStream = SubscriberList<AudioSampleBuffer>;
