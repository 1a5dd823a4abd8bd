#pragma once

// A damped spring moving from 0 to 1, described as an interface designer does:
// by its response (the period of the undamped oscillation, in seconds) and its
// damping fraction (1 = critically damped, below 1 overshoots). Unit mass,
// stiffness (2π / response)², damping 4π × fraction / response, starting at
// rest.
class SpringCurve {
public:
    SpringCurve(double response, double dampingFraction);

    double response() const { return response_; }
    double dampingFraction() const { return damping_; }

    // Position at a time after the start, in seconds.
    double value(double seconds) const;

    // When the spring has come to rest: from then on it stays within 0.1 % of
    // its target. This is the length of an animation driven by it.
    double settlingSeconds() const { return settling_; }

private:
    double response_;
    double damping_;
    double omega_;
    double settling_;
};
