// The backend of programs that link the SDL library.
#include "platform/sdl/sdlbackend.h"

namespace platform {

std::unique_ptr<Backend> makebackend() {
    return sdl::create();
}

}  // namespace platform
