#pragma once
// Private to the engine: how the window feeds SDL's events into the input
// state. Game code never includes this (it pulls in SDL).

#include <SDL.h>

#include <optional>

#include "platform/input.h"

namespace platform {

// Turns off SDL's touch-to-mouse and mouse-to-touch emulation, so a finger
// arrives once, as a touch, and the mouse once, as the mouse. Call before
// the window is created (the hints are also honoured later, but events
// already queued would still be doubled).
void input_configure_sdl_hints();

// Queues what `event` means for input; returns false for events input does
// not use. Window size changes update the screen size; focus loss cancels
// every touch and releases every key.
// Lets go of the gamepad opened for the game (before SDL's controller
// subsystem is shut down).
void input_close_sdl_pads();
bool input_feed_sdl_event(input_state& state, const SDL_Event& event);

// The key for an SDL key code (layout-aware: the key marked Z is "Z"), or
// none for keys the game has no name for.
std::optional<key> key_from_sdl(SDL_Keycode code);

}  // namespace platform
