#pragma once

#include <memory>
#include <string>

#include <SDL.h>

#include "core/error.hpp"

// Owners of SDL's objects, each let go of by its own SDL call.
namespace desktop::platform {

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
struct ControllerDeleter {
    void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
};
using Window = std::unique_ptr<SDL_Window, WindowDeleter>;
using Renderer = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using Texture = std::unique_ptr<SDL_Texture, TextureDeleter>;
using Controller = std::unique_ptr<SDL_GameController, ControllerDeleter>;

// SDL itself: started with no subsystem, quit last.
struct SdlLibrary {
    SdlLibrary() {
        if (SDL_Init(0) != 0) throw core::Error(SDL_GetError());
    }
    ~SdlLibrary() { SDL_Quit(); }
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;
};

// SDL's error text as an error.
[[noreturn]] inline void sdl_failed() { throw core::Error(SDL_GetError()); }

}  // namespace desktop::platform
