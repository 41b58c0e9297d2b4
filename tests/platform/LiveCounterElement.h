#pragma once

namespace vigilor::test {

// "vigilorlivecounter": a pass-through GStreamer element that counts how many
// of it are alive, so a test can tell whether a graph it cannot reach was
// released. GStreamer must be initialised before registering.
void registerLiveCounterElement();
int liveCounterElements();

}  // namespace vigilor::test
