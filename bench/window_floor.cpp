// window_floor.cpp - the least a window of the game's kind costs: an SDL2
// window and an OpenGL ES 3.0 context made with the game's attributes, one
// trivial program, a clear and one draw, a swap, then exit. Its peak resident
// memory is what the driver and the libraries take before the game draws
// anything of its own (window_memory_bench runs it beside the game). Not part
// of the game: it shares none of its code, so a change to the game cannot move
// this floor.
//
//   era-window-floor [WxH]      (default 540x960; exits 0 once it has drawn)
#include <SDL.h>

// Set before the include so that gl3.h declares only types, constants and the PFNGL pointer types,
// no functions. The program then needs no GLES library at link time and gets its entry points
// through SDL.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

#include <cstdio>
#include <utility>

namespace {

// F is deduced from the pointer variable passed in, so one template casts the looked-up address to
// each entry point's own type. A null address gives false.
template <typename F>
bool load(F& f, const char* name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
}

// The raw string opens right at #version because GLSL ES 3.00 wants that directive on the very
// first line. Location 0 is the attribute index that main enables and points at the vertex buffer.
const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
void main() { gl_Position = vec4(aPosition, 0.0, 1.0); }
)";

// GLSL ES gives fragment shaders no default float precision, so without the precision line
// fragColor would not compile.
const char* kFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.5, 0.2, 1.0); }
)";

}  // namespace

// Exits 2 on a malformed size, 1 when SDL or GL fails, and 0 only after the swap;
// window_memory_bench accepts a run only on status 0.
int main(int argc, char** argv) {
    int width = 540, height = 960;
    // sscanf returns how many numbers it filled: "800x600" gives 2 and goes on, "800" gives 1 and
    // ends in the usage line. With no argument the defaults stand.
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: era-window-floor [WxH]\n");
        return 2;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cannot start SDL video: %s\n", SDL_GetError());
        return 1;
    }
    // The game's window attributes (engine/window/sdl/sdl_window.cpp).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // SDL reads the GL attributes while creating the window and context, so they are all set
    // before this call.
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        std::fprintf(stderr, "cannot create an OpenGL ES 3.0 context: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);

    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLGENBUFFERSPROC genBuffers;
    PFNGLBINDBUFFERPROC bindBuffer;
    PFNGLBUFFERDATAPROC bufferData;
    PFNGLGENVERTEXARRAYSPROC genVertexArrays;
    PFNGLBINDVERTEXARRAYPROC bindVertexArray;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray;
    PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer;
    PFNGLVIEWPORTPROC viewport;
    PFNGLCLEARCOLORPROC clearColor;
    PFNGLCLEARPROC clear;
    PFNGLDRAWARRAYSPROC drawArrays;
    PFNGLFINISHPROC finish;
    // The chain stops at the first entry point that is missing, and main returns before calling
    // through a pointer that was not filled.
    if (!(load(createShader, "glCreateShader") && load(shaderSource, "glShaderSource") &&
          load(compileShader, "glCompileShader") && load(createProgram, "glCreateProgram") &&
          load(attachShader, "glAttachShader") && load(linkProgram, "glLinkProgram") &&
          load(getProgramiv, "glGetProgramiv") && load(useProgram, "glUseProgram") &&
          load(genBuffers, "glGenBuffers") && load(bindBuffer, "glBindBuffer") && load(bufferData, "glBufferData") &&
          load(genVertexArrays, "glGenVertexArrays") && load(bindVertexArray, "glBindVertexArray") &&
          load(enableVertexAttribArray, "glEnableVertexAttribArray") &&
          load(vertexAttribPointer, "glVertexAttribPointer") && load(viewport, "glViewport") &&
          load(clearColor, "glClearColor") && load(clear, "glClear") && load(drawArrays, "glDrawArrays") &&
          load(finish, "glFinish"))) {
        std::fprintf(stderr, "an OpenGL ES 3.0 entry point is missing\n");
        return 1;
    }

    GLuint program = createProgram();
    // The first element fixes the pair type that the second, bare braces convert to.
    for (auto [type, source] : {std::pair{GLenum(GL_VERTEX_SHADER), kVertex}, {GLenum(GL_FRAGMENT_SHADER), kFragment}}) {
        GLuint shader = createShader(type);
        // With null lengths, GL reads the source up to its terminating zero.
        shaderSource(shader, 1, &source, nullptr);
        compileShader(shader);
        attachShader(program, shader);
    }
    linkProgram(program);
    GLint linked = 0;
    getProgramiv(program, GL_LINK_STATUS, &linked);
    // Compile status is not queried: a shader that failed to compile makes the link fail too, so
    // this one check covers both.
    if (!linked) {
        std::fprintf(stderr, "the floor's program does not link\n");
        return 1;
    }
    const float triangle[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    GLuint vao = 0, vbo = 0;
    genVertexArrays(1, &vao);
    // Bound before the buffer and attribute calls, because the vertex array records the attribute
    // set-up that the draw later uses.
    bindVertexArray(vao);
    genBuffers(1, &vbo);
    bindBuffer(GL_ARRAY_BUFFER, vbo);
    bufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    enableVertexAttribArray(0);
    // Stride 0 means tightly packed: two floats, 8 bytes a vertex, so the 24 bytes of the array
    // hold three vertices. The null pointer is an offset into the buffer bound to GL_ARRAY_BUFFER.
    vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    int drawableWidth = width, drawableHeight = height;
    // With high DPI allowed, the drawable can have more pixels than the window's size: at a scale
    // of 2, 540x960 becomes 1080x1920. The viewport needs the pixels.
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    viewport(0, 0, drawableWidth, drawableHeight);
    clearColor(0.06f, 0.06f, 0.08f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    useProgram(program);
    drawArrays(GL_TRIANGLES, 0, 3);
    // Waits until the clear and draw have completed, so their work falls within the process's life
    // and its peak memory.
    finish();
    SDL_GL_SwapWindow(window);

    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 0;
}
