#include "desktop/host/host.hpp"

namespace desktop {

Host::Host() = default;
Host::Host(Host&&) noexcept = default;
Host& Host::operator=(Host&&) noexcept = default;
// The audio device goes first: it stops the audio thread before the rest of
// the host (the sound bank among it) is let go of.
Host::~Host() { audio.reset(); }

}  // namespace desktop
