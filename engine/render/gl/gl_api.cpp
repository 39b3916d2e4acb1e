#include "engine/render/gl/gl_api.h"

namespace era {

bool GlApi::load(GlGetProc getProc, std::string& error) {
#ifdef __EMSCRIPTEN__
    if (!getProc) {
#define ERA_GL_DIRECT(type, name) name = &::gl##name;
        ERA_GL_FUNCTIONS(ERA_GL_DIRECT)
#undef ERA_GL_DIRECT
        return true;
    }
#endif
    if (!getProc) {
        error = "no GL function loader was given";
        return false;
    }
#define ERA_GL_LOAD(type, name)                                              \
    name = reinterpret_cast<type>(getProc("gl" #name));                      \
    if (!name) {                                                             \
        error = "the OpenGL ES driver has no gl" #name;                      \
        return false;                                                        \
    }
    ERA_GL_FUNCTIONS(ERA_GL_LOAD)
#undef ERA_GL_LOAD
    return true;
}

}  // namespace era
