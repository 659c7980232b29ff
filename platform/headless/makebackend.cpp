// The backend of programs that link the headless library.
#include "platform/headless/headless.h"

namespace platform {

std::unique_ptr<Backend> makebackend() {
    return headless::create();
}

}  // namespace platform
