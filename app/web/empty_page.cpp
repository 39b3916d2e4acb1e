// empty_page.cpp - the browser test's yardstick for the first frame: a page that
// only makes a WebGL 2 context, clears it once from the main loop and says so,
// built by the same toolchain with the same flags as the game (web/empty.html).
#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

namespace {

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;

EM_JS(void, empty_first_frame, (), {
    var now = performance.now();
    window['eraStartup'] = {'main': window['eraMainMs'], 'firstFrame': now};
    window['eraFirstFrameMs'] = now;
});

void frame() {
    glClearColor(0.06f, 0.06f, 0.08f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    empty_first_frame();
    emscripten_cancel_main_loop();
}

}  // namespace

int main() {
    EM_ASM(window['eraMainMs'] = performance.now());
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.antialias = EM_FALSE;
    context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0) return 1;
    emscripten_webgl_make_context_current(context);
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
