#pragma once

namespace ttafel::platform {

inline constexpr double kTicksPerSecond = 18.2;

class Tone {
public:
    virtual ~Tone() = default;
    // Sounds `freq` hertz for `ticks` clock ticks.
    virtual void sound(int freq, int ticks) = 0;
};

// The tone of a program without a terminal: silent.
class NullTone : public Tone {
  public:
    void sound(int, int) override {}
};

}  // namespace ttafel::platform
