#pragma once

class DesktopNotifications;
class FeedbackStore;

// Tells the user, by a desktop notice, of every report whose delivery failed,
// so that a report kept unsent is never taken for one that arrived.
void announceFailedDeliveries(FeedbackStore& store, DesktopNotifications& notifications);
