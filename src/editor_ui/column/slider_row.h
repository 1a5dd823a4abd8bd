#pragma once

// One slider of an editor panel over a float field of `Settings`: its title,
// range and how its value is shown (a printf format).
template <typename Settings>
struct SliderRow {
    const char* title;
    float Settings::* field;
    float minimum;
    float maximum;
    const char* format;
    const char* card = nullptr;  // the card it sits on, in a panel of several cards
};
