#pragma once

// The offer to move the application into the applications folder at launch.
class InstallToApplications {
public:
    // True only when the user accepted, the move succeeded and the
    // application reopens from its new place; the caller then stops its own
    // launch work. No offer is made yet, so this is false.
    static bool offer() { return false; }
};
